#include "survey/survey.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/status_lines.h"

namespace korvo {
namespace {

using sim::Node;
using sim::SimPc;
using Lines = std::vector<std::string>;

// The survey step on units D: onwards, with the run's log open.
struct Survey {
  Survey(int units, const std::function<void(SimPc&)>& stage) {
    stage(pc);
    run.FirstUnit = 3;
    run.UnitCount = static_cast<uint8_t>(units);
    pc.CreateText("log", run.LogFile.File);
    pc.RecordCalls = true;
    SurveyStep(run);
    EndStep(run);
    log = pc.LogLines("log");
    status = sim::StatusTexts(pc.Screen);
  }
  std::string Best(uint8_t drive) {
    return std::string(run.BestPath[drive].Data(), run.BestPath[drive].Length()) + " " +
           std::to_string(run.BestSize[drive]);
  }
  SimPc pc;
  RunState run{pc};
  Lines log;
  Lines status;
};

TEST(SurveyTest, ReportsAndPicks) {
  struct Case {
    const char* name;
    std::function<void(SimPc&)> stage;
    Lines log;
    std::string best;  // BestPath and BestSize of D:
  } cases[] = {
      {"empty root lists nothing",
       [](SimPc& pc) { pc.Drive('D'); },
       {"Search medium D:\\  : failed ", ""},
       " 0"},
      {"folders and no documents",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         d.AddFolder("A").AddFolder("B");
       },
       {"Search medium D:\\", "2 folders", ""},
       " 0"},
      {"documents only in a subfolder",
       [](SimPc& pc) { pc.Drive('D').AddFolder("SUB").AddFile("BIG.DAT", 500); },
       {"Search medium D:\\", "1 folders", "1 documents", "Found file suitable for benchmarking: D:\\SUB\\BIG.DAT, 500 bytes"},
       "D:\\SUB\\BIG.DAT 500"},
      {"first of equal sizes stays, breadth first",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         d.AddFolder("DEEP").AddFile("SAME2.DAT", 70);
         d.AddFile("SAME1.DAT", 70);
       },
       {"Search medium D:\\", "1 folders", "2 documents", "Found file suitable for benchmarking: D:\\SAME1.DAT, 70 bytes"},
       "D:\\SAME1.DAT 70"},
      {"only empty documents",
       [](SimPc& pc) {
         pc.Drive('D').AddFile("A.TXT", 0);
         pc.Drive('D').AddFile("B.TXT", 0);
       },
       {"Search medium D:\\", "2 documents"},
       " 0"},
      {"kinds by the whole attribute byte",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         d.AddFile("KORVOTES.T", 0, attr::kVolume);                 // a document
         d.AddFolder("RO", 17).AddFile("INSIDE.TXT", 999);           // a document, not walked
         d.AddFile("HS.SYS", 1, attr::kHidden | attr::kSystem);      // neither hidden nor system
         d.AddFile("H.TXT", 2, attr::kHidden);
         d.AddFile("S.SYS", 3, attr::kSystem);
         d.AddFile("HA.TXT", 4, attr::kHidden | attr::kArchive);     // neither
         d.AddFolder(".HID", 18).AddFile("X.TXT", 5);                // "." and ".." of 18 are neither
       },
       {"Search medium D:\\", "1 folders", "7 documents (1 hidden  1 system  )",
        "Found file suitable for benchmarking: D:\\.HID\\X.TXT, 5 bytes"},
       "D:\\.HID\\X.TXT 5"},
      {"a size past 32 bits keeps its true size",
       [](SimPc& pc) { pc.Drive('D').AddFile("DVD.ISO", 4294967296ll); },
       {"Search medium D:\\", "1 documents", "Found file suitable for benchmarking: D:\\DVD.ISO, 4294967296 bytes"},
       "D:\\DVD.ISO 4294967296"},
      {"subfolder fails after the root was read",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         d.AddFile("ROOT.TXT", 9);
         Node& bad = d.AddFolder("BAD");
         bad.AddFile("LOST.TXT", 100);
         bad.SearchFailCode = code::kAccessDenied;
         bad.SearchFailTimes = Node::kAlways;
       },
       {"Search medium D:\\  : failed access denied", "Search medium D:\\", "1 folders", "1 documents",
        "Found file suitable for benchmarking: D:\\ROOT.TXT, 9 bytes"},
       "D:\\ROOT.TXT 9"},
      {"a failure that clears before the 64th attempt",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         d.AddFile("A.TXT", 1);
         d.SearchFailCode = code::kReadFault;
         d.SearchFailTimes = 63;  // plus the first, unexamined search: 62 of the 64 attempts fail
       },
       {"Search medium D:\\", "1 documents", "Found file suitable for benchmarking: D:\\A.TXT, 1 bytes"},
       "D:\\A.TXT 1"},
      {"two failures, each its own message",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         Node& a = d.AddFolder("A");
         a.SearchFailCode = code::kGeneralFailure;
         a.SearchFailTimes = Node::kAlways;
         Node& b = d.AddFolder("B");
         b.SearchFailCode = 99;  // no message of its own
         b.SearchFailTimes = Node::kAlways;
       },
       {"Search medium D:\\  : failed hardware error", "Search medium D:\\  : failed ", "Search medium D:\\",
        "2 folders", ""},
       " 0"},
      // The entries before the error are kept; one failure line, and no search again.
      {"listing ended by an error code",
       [](SimPc& pc) {
         Node& d = pc.Drive('D');
         d.AddFile("A.TXT", 1);
         d.AddFile("B.TXT", 2);
         d.NextFailCode = code::kReadFault;
         d.NextFailAfter = 1;
       },
       {"Search medium D:\\  : failed read error", "Search medium D:\\", "1 documents",
        "Found file suitable for benchmarking: D:\\A.TXT, 1 bytes"},
       "D:\\A.TXT 1"},
  };
  for (const Case& c : cases) {
    Survey s(1, c.stage);
    EXPECT_EQ(s.log, c.log) << c.name;
    EXPECT_EQ(s.Best(3), c.best) << c.name;
    EXPECT_EQ(s.pc.BlocksOut, 0) << c.name;
  }
}

TEST(SurveyTest, UnitNotReady) {
  Survey s(1, [](SimPc& pc) {
    Node& d = pc.Drive('D');
    d.AddFile("A.TXT", 10);
    d.SearchFailCode = code::kDriveNotReady;
    d.SearchFailTimes = Node::kAlways;
  });
  EXPECT_EQ(s.log, (Lines{"Search medium D:\\  : failed unit not ready",
                          "Insert some medium into drive before you launch Korvo", ""}));
  EXPECT_EQ(s.status, (Lines{"searching media structure|7", "unit D:\\ (unit not ready)|4"}));
  // The first, unexamined search and then 64 attempts.
  EXPECT_EQ(std::count(s.pc.Calls.begin(), s.pc.Calls.end(), "find D:\\*.*"), 65);
  EXPECT_EQ(s.run.BestSize[3], 0);
}

// What a root that keeps failing with each code says on the screen and in the log.
TEST(SurveyTest, EachFailureNamesItsCause) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{2, "no file found"}, {3, "no path found"}, {5, "access denied"}, {6, "wrong file descriptor"},
               {11, "unknown format"}, {100, "read error"}, {156, "wrong structure"}, {157, "wrong medium"},
               {161, "read error"}, {162, "hardware error"},
               {18, ""}, {1, ""}};  // codes without words leave the parentheses empty
  for (const Case& c : cases) {
    Survey s(1, [&c](SimPc& pc) {
      Node& d = pc.Drive('D');
      d.AddFile("A.TXT", 10);
      d.SearchFailCode = c.code;
      d.SearchFailTimes = Node::kAlways;
    });
    EXPECT_EQ(s.log, (Lines{std::string("Search medium D:\\  : failed ") + c.text, ""})) << c.code;
    EXPECT_EQ(s.status.back(), std::string("unit D:\\ (") + c.text + ")|4") << c.code;
  }
}

TEST(SurveyTest, PathsCutAt255) {
  Survey s(1, [](SimPc& pc) {
    pc.PatternLimit = 255;
    Node* n = &pc.Drive('D');
    for (int i = 0; i < 30; ++i) n = &n->AddFolder("FOLDER" + std::to_string(i / 10) + std::to_string(i % 10));
    n->AddFile("DEEP.TXT", 5);
  });
  // "D:\" + 9 characters per level: at level 28 the pattern loses its "*.*" and lists nothing.
  bool cut_seen = false;
  for (const std::string& call : s.pc.Calls) {
    if (call.rfind("find ", 0) != 0) continue;
    EXPECT_LE(call.size() - 5, 255u);
    cut_seen = cut_seen || call.size() - 5 == 255;
  }
  EXPECT_TRUE(cut_seen);
  EXPECT_EQ(s.log.front(), "Search medium D:\\  : failed ");
  EXPECT_EQ(s.log[s.log.size() - 2], "28 folders");
  EXPECT_EQ(s.log.back(), "");
}

TEST(SurveyTest, CutPathThatNamesItsOwnFolderEndsTheWalk) {
  // The folder "A" at a path of 254 characters is queued as that path plus "A", cut to 255;
  // searching it lists "A" in the same folder, whose cut path is the same again.
  Survey s(1, [](SimPc& pc) {
    pc.PatternLimit = 255;
    Node* n = &pc.Drive('D');
    for (int i = 0; i < 27; ++i) n = &n->AddFolder("FOLDER" + std::to_string(i / 10) + std::to_string(i % 10));
    n = &n->AddFolder("ABCDEFG");  // the path is now 254 characters long
    n->AddFolder("A").AddFile("X.TXT", 3);
  });
  EXPECT_EQ(s.log, (Lines{"Search medium D:\\", "30 folders", ""}));
  EXPECT_EQ(s.pc.BlocksOut, 0);
}

TEST(SurveyTest, MemoryShortThenFreed) {
  // Room for two nodes: A and B are queued; C, and AA (a child of A), are counted but only
  // AA, found after the root's node was released, can be queued. C's shortage is reported,
  // once, before the unit's report.
  Survey s(1, [](SimPc& pc) {
    Node& d = pc.Drive('D');
    Node& a = d.AddFolder("A");
    d.AddFolder("B");
    d.AddFolder("C").AddFile("NEVER.TXT", 1000);
    a.AddFolder("AA").AddFile("LATER.TXT", 50);
    // Room for the nodes of A and B beside the root's, and not for a third of their size.
    pc.FreeMemory = FolderNodeSize("D:\\") + FolderNodeSize("D:\\A\\") + FolderNodeSize("D:\\B\\") +
                    FolderNodeSize("D:\\C\\") - 1;
  });
  EXPECT_EQ(s.log, (Lines{"Search medium D:\\  : failed out of memory", "Search medium D:\\", "4 folders",
                          "1 documents", "Found file suitable for benchmarking: D:\\A\\AA\\LATER.TXT, 50 bytes"}));
  EXPECT_EQ(s.status, (Lines{"searching media structure|7", "unit D:\\ (out of memory)|4"}));
  EXPECT_EQ(s.pc.BlocksOut, 0);
}

// Every folder short of memory stays counted; each unit reports its own shortage once, and a
// unit with room enough reports none.
TEST(SurveyTest, MemoryShortageReportedOncePerUnit) {
  Survey s(3, [](SimPc& pc) {
    for (char drive : {'D', 'F'}) {
      Node& root = pc.Drive(drive);
      for (int i = 0; i < 5; ++i) root.AddFolder("F" + std::to_string(i)).AddFile("X.TXT", 1);
    }
    pc.Drive('E').AddFolder("ONLY").AddFile("Y.TXT", 2);
    // The root's node and two of D's or F's, or E's one.
    pc.FreeMemory = FolderNodeSize("D:\\") + 2 * FolderNodeSize("D:\\F0\\");
  });
  EXPECT_EQ(s.log, (Lines{"Search medium D:\\  : failed out of memory", "Search medium D:\\", "5 folders",
                          "2 documents", "Found file suitable for benchmarking: D:\\F0\\X.TXT, 1 bytes",
                          "Search medium E:\\", "1 folders", "1 documents",
                          "Found file suitable for benchmarking: E:\\ONLY\\Y.TXT, 2 bytes",
                          "Search medium F:\\  : failed out of memory", "Search medium F:\\", "5 folders",
                          "2 documents", "Found file suitable for benchmarking: F:\\F0\\X.TXT, 1 bytes"}));
  EXPECT_EQ(s.status, (Lines{"searching media structure|7", "unit D:\\ (out of memory)|4",
                             "unit F:\\ (out of memory)|4"}));
  EXPECT_EQ(s.pc.BlocksOut, 0);
}

// Without memory for the root's node nothing of the unit is walked: that is never silent either,
// and the next unit, with memory again, is walked whole.
TEST(SurveyTest, NoMemoryForTheRootIsReported) {
  Survey s(2, [](SimPc& pc) {
    pc.Drive('D').AddFolder("SUB").AddFile("A.TXT", 10);
    pc.Drive('E').AddFile("B.TXT", 20);
    pc.Faults.Add({sim::CallKind::kObtain, 1, code::kOutOfMemory, false, 0});
  });
  EXPECT_EQ(s.log, (Lines{"Search medium D:\\  : failed out of memory", "", "Search medium E:\\", "1 documents",
                          "Found file suitable for benchmarking: E:\\B.TXT, 20 bytes"}));
  EXPECT_EQ(s.status, (Lines{"searching media structure|7", "unit D:\\ (out of memory)|4"}));
  EXPECT_EQ(s.Best(3), " 0");
  EXPECT_EQ(s.pc.BlocksOut, 0);
}

TEST(SurveyTest, SeveralUnitsInDriveOrder) {
  Survey s(3, [](SimPc& pc) {
    pc.Drive('D').AddFile("D1.TXT", 10);
    pc.Drive('E').AddFile("E1.TXT", 5, attr::kHidden);
    pc.Drive('F').AddFile("F1.TXT", 0);
  });
  EXPECT_EQ(s.log, (Lines{"Search medium D:\\", "1 documents", "Found file suitable for benchmarking: D:\\D1.TXT, 10 bytes",
                          "Search medium E:\\", "1 documents (1 hidden  )",
                          "Found file suitable for benchmarking: E:\\E1.TXT, 5 bytes", "Search medium F:\\",
                          "1 documents"}));
  EXPECT_EQ(s.Best(4), "E:\\E1.TXT 5");
  EXPECT_EQ(s.run.BestSize[5], 0);
  for (int d = 1; d <= 30; ++d) {
    if (d < 3 || d > 5) {
      EXPECT_EQ(s.run.BestSize[d], 0) << d;
    }
  }
}

TEST(SurveyTest, BestPathNotClearedBySurveyStep) {
  SimPc pc;
  RunState run(pc);
  run.BestPath[3] = "OLD";
  run.BestSize[3] = 7;
  run.FirstUnit = 3;
  run.UnitCount = 1;
  pc.Drive('D').AddFile("A.TXT", 0);
  SurveyStep(run);
  EXPECT_EQ(run.BestSize[3], 0);
  EXPECT_TRUE(run.BestPath[3] == "OLD");
}

}  // namespace
}  // namespace korvo
