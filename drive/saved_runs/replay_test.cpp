/*
 * Runs the whole program, command line included, against fake hosts: a run on fake drives makes a
 * JSON document, and a fresh host that holds only saved files replays it. Start gathers what a run
 * printed, said and drew; Replay builds on it and checks besides that no drive was opened. The
 * tests then hold the replayed report and picture against the first run's, or look for the
 * expected lines of a comparison. They also cover documents and command lines that are refused,
 * how many drives are read, and how the picture's file is made.
 */
#include "drive/saved_runs/replay.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "drive/program.h"
#include "programs/korvo-drive/conventions.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::FakeDriveHost;

// The replay gives each saved run half of this, so four drives; the test of the drive limit counts
// on it.
constexpr uint8_t kRoom = 8;

// A drive that says all a Linux drive can of itself.
void DescribeFully(Identity& id) {
  id.Revision = "1.02";
  // The quotes in the label have to be escaped in the JSON and undone on reading for the two
  // reports to be equal.
  id.Label = "DISC \"one\"";
  id.HasCapabilities = true;
  id.MaxReadKilobytes = 11080;
  id.BufferKib = 2048;
  id.CurrentReadKilobytes = 5540;
  id.Serial.Set("QM00003", 7);
  id.Designator.Set("KORVO   TEST DVD", 16);
  id.DesignatorType = 1;
  id.ProfileCount = 3;
  id.Profiles[0] = 0x10;
  id.Profiles[1] = 0x08;
  id.Profiles[2] = 0x1234;
  // Four abilities are known but only two of them are set below, so the document must keep apart
  // what a drive cannot do and what it does not tell.
  id.AbilitiesKnown = ability::kReadsCdR | ability::kReadsDvdRam | ability::kEjects | ability::kLocked;
  id.Abilities = ability::kReadsCdR | ability::kEjects;
  id.Mechanism = Loading::kTray;
  id.Toc.Known = true;
  id.Toc.FirstTrack = 1;
  id.Toc.LastTrack = 2;
  id.Toc.Sessions = 1;
  id.Toc.LastSessionTrack = 1;
  // The lead-out follows the capacity of the drive given, and the second track starts at 1000, so
  // this suits only discs larger than that.
  id.Toc.LeadOut = id.Capacity;
  id.Toc.TrackStart[1] = 1000;
  id.Toc.TrackControl[0] = 4;
}

// Everything is copied out of the host as text, because Replay's host is gone by the time a test
// looks at the result. The code starts at -1 so that a result never filled in does not pass for
// success.
struct Ran {
  int code = -1;
  std::string report;
  std::string document;
  std::string said;
  std::string picture;
};

// The words are bare pointers, so a string built for them must outlive the call, as long_a and
// long_b do in the test of long texts.
Ran Start(FakeDriveHost& host, std::vector<const char*> words) {
  DriveEntry entries[kRoom];
  Ran r;
  r.code = RunDriveProgram(host, kUnixConventions, words.data(), static_cast<int>(words.size()), entries, kRoom);
  r.report = host.report.text;
  r.document = host.document.sink.text;
  r.said = host.said;
  r.picture = host.picture.sink.text;
  return r;
}

// The saved runs read again by a fresh host that holds the files.
Ran Replay(const std::vector<std::pair<std::string, std::string>>& files, std::vector<const char*> words) {
  // This host has no drives at all, so whatever the report shows of a drive can only come from the
  // saved files.
  FakeDriveHost host;
  for (const auto& f : files) host.saved[f.first] = f.second;
  Ran r = Start(host, words);
  EXPECT_TRUE(host.opened.empty()) << "no drive is opened";
  return r;
}

// A run's report as --report gives it: without the blank line between the status lines and it.

// The report of a saved document is the report of the run that made it, for every kind of
// ending and every kind of figure; its picture is the run's picture.
TEST(ReplayTest, TheSavedDocumentGivesBackTheRunsReportAndPicture) {
  // Each setup is a plain function pointer, so its lambda can capture nothing; it changes the fake
  // drive after it is added and before the run starts.
  struct Case {
    const char* what;
    uint32_t capacity;
    std::vector<const char*> words;
    void (*setup)(FakeDriveHost::Drive&);
  } cases[] = {
      {"zones", 1000000, {"--json=r.json", "--svg=r.svg"}, [](FakeDriveHost::Drive& d) { DescribeFully(d.Id); }},
      {"scan", 300000, {"--json=r.json", "--svg=r.svg", "--scan"}, [](FakeDriveHost::Drive&) {}},
      {"damaged scan", 300000, {"--json=r.json", "--svg=r.svg", "--scan"},
       [](FakeDriveHost::Drive& d) {
         // A run of three sectors, 5000 to 5002, and a lone one at 200000, so that both a range
         // and a single sector go through the document.
         for (uint32_t s = 5000; s < 5003; ++s) d.Port.bad.insert(s);
         d.Port.bad.insert(200000);
       }},
      {"too small", 600, {"--json=r.json", "--svg=r.svg"}, [](FakeDriveHost::Drive& d) { d.Id.Profile = 0x08; }},
      {"no disc", 1000, {"--json=r.json", "--svg=r.svg"},
       [](FakeDriveHost::Drive& d) { d.Id.State = DriveState::kNoDisc; }},
      {"no access", 1000, {"--json=r.json", "--svg=r.svg"},
       [](FakeDriveHost::Drive& d) {
         d.Opens = Opening::kNoAccess;
         d.Hint = "join the cdrom group";
       }},
      {"no processor time", 200000, {"--json=r.json", "--svg=r.svg"},
       [](FakeDriveHost::Drive& d) { d.Port.counts_processor = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriveHost host;
    c.setup(host.AddDrive("/dev/sr0", c.capacity));
    Ran run = Start(host, c.words);
    // The replay draws to again.svg, not r.svg, and the pictures must still be equal, so the name
    // of the output must not find its way into a picture.
    Ran again = Replay({{"r.json", run.document}}, {"--report", "r.json", "--svg", "again.svg"});
    EXPECT_EQ(again.code, 0) << again.said;
    EXPECT_EQ(again.report, run.report);
    EXPECT_EQ(again.picture, run.picture);
    // A replay that goes well sends no message at all.
    EXPECT_EQ(again.said, "");
  }
}

// A run compared with itself: every ratio 1.00, every difference nothing, nothing found by
// one alone. Two runs that differ: B's figures against A's, and what only one found unreadable.
TEST(ReplayTest, CompareShowsBAgainstA) {
  FakeDriveHost first;
  first.AddDrive("/dev/sr0", 300000);
  std::string a = Start(first, {"--json=a.json"}).document;
  // The same file is named twice, so it is loaded into both halves of the entries and any
  // difference shown would come from the comparison itself.
  Ran same = Replay({{"a.json", a}}, {"--compare", "a.json", "a.json", "--svg=both.svg"});
  EXPECT_EQ(same.code, 0) << same.said;
  std::smatch m;
  // The closing line break is only looked at, not taken: the next row needs it as its own first
  // character, and taking it would skip every second row.
  std::regex row(R"(\n +(\d+) +(\d+) +(\d+) +(\d+) +(\S+)(?=\n))");
  int rows = 0;
  for (auto it = std::sregex_iterator(same.report.begin(), same.report.end(), row); it != std::sregex_iterator(); ++it) {
    // Columns 3 and 4 are the figures of A and B, and column 5 is their ratio.
    EXPECT_EQ((*it)[3], (*it)[4]);
    EXPECT_EQ((*it)[5], "1.00");
    ++rows;
  }
  // Without this the loop would pass just as well on a report in which no row matched.
  EXPECT_GT(rows, 0) << same.report;
  EXPECT_NE(same.report.find("  random access    A "), std::string::npos) << same.report;
  EXPECT_NE(same.report.find(", +0.00 ms; worst "), std::string::npos);
  EXPECT_NE(same.report.find("  only in A        none\n  only in B        none\n"), std::string::npos);
  EXPECT_NE(same.picture.find("A: a.json"), std::string::npos);
  EXPECT_NE(same.picture.find("stroke-dasharray=\"6 3\" class=\"curve\""), std::string::npos) << "B's curve";

  FakeDriveHost second;
  // B's drive has another path than A's, yet the two are expected as one pair, each shown under
  // its own path.
  FakeDriveHost::Drive& slow = second.AddDrive("/dev/sr1", 300000);
  slow.Port.bad = {7000, 7001};
  // Only B is scanned here; A's document comes from a run without --scan and counts as having
  // found nothing unreadable.
  std::string b = Start(second, {"--json=b.json", "--scan"}).document;
  // The first file is joined to the option with an equals sign and the second is a word of its
  // own, where the comparison above gave both as words.
  Ran other = Replay({{"a.json", a}, {"b.json", b}}, {"--compare=a.json", "b.json"});
  EXPECT_EQ(other.code, 0) << other.said;
  EXPECT_NE(other.report.find("A /dev/sr0  KORVO TEST DVD\nB /dev/sr1  KORVO TEST DVD\n"), std::string::npos)
      << other.report;
  EXPECT_NE(other.report.find("  unreadable       A none, B 2 sectors\n  only in A        none\n"
                              "  only in B        2 sectors: 7000-7001\n"),
            std::string::npos)
      << other.report;
}

// 39 bad sectors apart: every range in the document, in the report, in the picture and in the
// comparison, not the first 24 of them.
TEST(ReplayTest, EveryRangeIsKeptListedDrawnAndCompared) {
  FakeDriveHost clean;
  clean.AddDrive("/dev/sr0", 98304);
  std::string a = Start(clean, {"--json=a.json", "--scan"}).document;
  FakeDriveHost damaged;
  FakeDriveHost::Drive& d = damaged.AddDrive("/dev/sr0", 98304);
  // The bad sectors are 2500, 5000 and so on to 97500, which is 39 times 2500; the next, 100000,
  // would lie past the disc's 98304 sectors. No two touch, so 39 sectors make 39 ranges.
  for (uint32_t s = 2500; s < 98304; s += 2500) d.Port.bad.insert(s);
  Ran run = Start(damaged, {"--json=b.json", "--scan", "--svg=b.svg"});
  EXPECT_NE(run.document.find("\"unreadable_count\": 39,"), std::string::npos);
  EXPECT_NE(run.document.find("\"unreadable_ranges_total\": 39,"), std::string::npos);
  EXPECT_NE(run.document.find("\"first\": 97500,"), std::string::npos) << "the last of them";
  EXPECT_NE(run.report.find("  unreadable       39 sectors in 39 ranges: 2500, 5000,"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("95000, 97500\n"), std::string::npos) << run.report;
  // A mark for each in the band, and the legend's.
  size_t marks = 0;
  // Stepping one past each hit keeps the search from finding the same mark again.
  for (size_t at = 0; (at = run.picture.find("fill=\"#c62828\"", at)) != std::string::npos; ++at) ++marks;
  EXPECT_EQ(marks, 39u + 1);
  // A was scanned too and has no bad sectors, so all 39 ranges must be listed as B's alone.
  Ran both = Replay({{"a.json", a}, {"b.json", run.document}}, {"--compare", "a.json", "b.json"});
  EXPECT_EQ(both.code, 0) << both.said;
  EXPECT_NE(both.report.find("  unreadable       A none, B 39 sectors\n  only in A        none\n"
                             "  only in B        39 sectors: 2500, 5000,"),
            std::string::npos)
      << both.report;
  // Both discs have 98304 sectors, so damage alone must not make them count as different discs.
  EXPECT_EQ(both.report.find("disc             not the same"), std::string::npos);
}

// Two different discs: said so, and only what both hold set side by side.
TEST(ReplayTest, DifferentDiscsAreComparedWhereBothHoldSectors) {
  FakeDriveHost big;
  FakeDriveHost::Drive& b = big.AddDrive("/dev/sr0", 300000);
  // Sector 250000 is on the larger disc only. It still counts among A's unreadable sectors, but
  // not as found only in A, since B's disc of 200000 sectors has no such place.
  b.Port.bad = {250000};
  std::string a = Start(big, {"--json=a.json", "--scan"}).document;
  FakeDriveHost small;
  small.AddDrive("/dev/sr0", 200000);
  std::string c = Start(small, {"--json=b.json", "--scan"}).document;
  Ran both = Replay({{"a.json", a}, {"b.json", c}}, {"--compare", "a.json", "b.json"});
  EXPECT_EQ(both.code, 0) << both.said;
  EXPECT_NE(both.report.find("  disc             not the same: compared over sectors 0 to 199999, which both hold\n"),
            std::string::npos)
      << both.report;
  EXPECT_NE(both.report.find("  unreadable       A 1 sector, B none\n  only in A        none\n"), std::string::npos)
      << both.report;
  // Unlike the pattern of the test above, this one lets a dash stand for a figure, so that spans
  // without a speed on one side are still looked at.
  std::regex row(R"(\n +\d+ +(\d+) +(\d+|-) +(\d+|-) +\S+(?=\n))");
  uint32_t last = 0;
  for (auto it = std::sregex_iterator(both.report.begin(), both.report.end(), row); it != std::sregex_iterator(); ++it) {
    // The first group is the second number of a row, the end of its span; after the loop it holds
    // that of the last row.
    last = static_cast<uint32_t>(std::stoul((*it)[1]));
  }
  EXPECT_LT(last, 200000u) << "no span past what B's disc holds";
  // The lower bound shows that the comparison runs on to nearly the end of the smaller disc, and
  // that rows were matched at all, since last starts at 0.
  EXPECT_GT(last, 190000u);
}

// Texts as long as a run can make them: a drive naming itself at length, a disc of ten-digit
// sector counts and access times of seconds, saved runs with long names side by side. Each is
// cut with a mark where it would not fit its place; how they lie in a browser is the browser
// test's (testing/browser/picture_fit_check.py draws every picture of these tests).
TEST(ReplayTest, LongTextsAreCutWithAMarkInThePicture) {
  FakeDriveHost h;
  FakeDriveHost::Drive& d = h.AddDrive("/dev/disk/by-id/ata-" + std::string(90, 'W') + "_" + std::string(40, 'M'),
                                       4000000000u);
  // Wide letters such as W and M take the most room in a picture, so a text that is cut by its
  // count of letters alone would show here.
  d.Id.Vendor = std::string(8, 'W').c_str();
  d.Id.Model = ("MODEL " + std::string(120, 'M')).c_str();
  d.Id.Revision = "\xef\xbc\xb7\xef\xbc\xb7\xef\xbc\xb7\xef\xbc\xb7";  // four fullwidth W
  std::string serial(200, 'S');
  d.Id.Serial.Set(serial.data(), static_cast<uint32_t>(serial.size()));
  d.Id.Label = std::string(120, 'L').c_str();
  d.Id.HasCapabilities = true;
  // The greatest number 32 bits can hold, for the longest figure this field can give.
  d.Id.MaxReadKilobytes = 4294967295u;
  d.Id.BufferKib = 4096;
  Ran run = Start(h, {"--json=r.json", "--svg=r.svg", "--time-limit=500"});
  // The 200 bytes given are cut to 40: 37 of the serial number, then the ellipsis, which takes
  // three bytes in UTF-8.
  EXPECT_EQ(std::string(d.Id.Serial.Bytes).size(), 40u);
  EXPECT_EQ(std::string(d.Id.Serial.Bytes).substr(37), "\xe2\x80\xa6") << "the serial number cut with a mark";
  EXPECT_NE(run.picture.find("\xe2\x80\xa6</text>"), std::string::npos) << "the title cut with a mark";
  EXPECT_NE(run.picture.find(">read "), std::string::npos);
  std::string long_a = std::string(200, 'a') + ".json";
  // The fullwidth W takes three bytes, so this name is not made of single-byte characters alone
  // and a cut by bytes could fall inside one.
  std::string long_b = std::string(60, 'b') + "\xef\xbc\xb7" + std::string(60, 'b') + ".json";
  // Both names hold the same document, so only the long names differ between A and B.
  Ran both = Replay({{long_a, run.document}, {long_b, run.document}},
                    {"--compare", long_a.c_str(), long_b.c_str(), "--svg=both.svg"});
  EXPECT_EQ(both.code, 0) << both.said;
  EXPECT_NE(both.picture.find(">A</text>"), std::string::npos) << "the bands tagged, not labelled at length";
  EXPECT_NE(both.picture.find(">B</text>"), std::string::npos);
  EXPECT_NE(both.picture.find(">A: aaaa"), std::string::npos) << "the legend keeps the file's name";
}

// What is no document of this version's gets a clear error and exit code 7; a command line
// that makes no sense, 2.
TEST(ReplayTest, WhatCannotBeReadAgainIsRefusedClearly) {
  // One good document is the source of most cases below, each spoiled in a single place, so that
  // the message can be laid to that one change.
  FakeDriveHost h;
  h.AddDrive("/dev/sr0", 1000);
  std::string good = Start(h, {"--json"}).document;
  // If the writer's layout changed and the pattern no longer matched, the document would stay good
  // and its case would fail on the exit code, so these replacements cannot go stale unseen.
  std::string older = std::regex_replace(good, std::regex("\"format\": 2"), "\"format\": 1");
  std::string unnumbered = std::regex_replace(good, std::regex("\"format\": 2,\n *"), "");
  std::string newer = std::regex_replace(good, std::regex("\"format\": 2"), "\"format\": 3");
  std::string bad_zone = std::regex_replace(good, std::regex("\"first_sector\": 0"), "\"first_sector\": \"zero\"");
  std::string no_result = std::regex_replace(good, std::regex("\"result\": \"[a-z ]+\",\n *"), "");
  // The byte 0xFF occurs nowhere in UTF-8. The text replaced is the fake system's kernel, which is
  // why the message names that member.
  std::string raw_byte = std::regex_replace(good, std::regex("\"Test 1.0\""), "\"Test \xff\"");
  // An empty file means that none is saved under the name. The second of the words must be the
  // file's name, since the loop below saves the file under it.
  struct Case {
    const char* what;
    std::string file;
    std::vector<const char*> words;
    int code;
    std::string said;
  } cases[] = {
      {"no such file", "", {"--report", "gone.json"}, 7,
       "korvo-drive: cannot read gone.json: No such file or directory\n"},
      {"cut short", good.substr(0, good.size() / 2), {"--report", "r.json"}, 7,
       "korvo-drive: r.json: not JSON, or cut short\n"},
      {"not JSON", "drive,speed\n", {"--report", "r.json"}, 7, "korvo-drive: r.json: not JSON, or cut short\n"},
      {"another program's", "{\"program\": \"other\", \"format\": 1}", {"--report", "r.json"}, 7,
       "korvo-drive: r.json: no korvo-drive document\n"},
      {"an array", "[1, 2]", {"--report", "r.json"}, 7, "korvo-drive: r.json: no korvo-drive document\n"},
      {"older", older, {"--report", "r.json"}, 7, "korvo-drive: r.json: written by an older korvo-drive\n"},
      {"of no format", unnumbered, {"--report", "r.json"}, 7, "korvo-drive: r.json: written by an older korvo-drive\n"},
      {"newer", newer, {"--compare", "r.json", "r.json"}, 7, "korvo-drive: r.json: written by a newer korvo-drive\n"},
      {"a member of the wrong kind", bad_zone, {"--report", "r.json"}, 7,
       "korvo-drive: r.json: drive 1: member \"first_sector\" is not what korvo-drive writes\n"},
      {"a byte that is not UTF-8, which the writer never writes", raw_byte, {"--report", "r.json"}, 7,
       "korvo-drive: r.json: member \"kernel\" is not what korvo-drive writes\n"},
      {"a drive without its result", no_result, {"--report", "r.json"}, 7,
       "korvo-drive: r.json: drive 1: member \"result\" is missing\n"},
      {"a word not of korvo-drive's", "{\"program\": \"korvo-drive\", \"format\": 2, \"drives\": [{\"x\": 1, "
       "\"result\": \"fine\"}]}", {"--report", "r.json"}, 7,
       "korvo-drive: r.json: drive 1: member \"result\" is not what korvo-drive writes\n"},
      {"a control byte in the name", "[1]", {"--report", "r\x1b[2J.json"}, 7,
       "korvo-drive: r?[2J.json: no korvo-drive document\n"},
      {"a drive with it", good, {"--report", "r.json", "/dev/sr0"}, 2,
       "korvo-drive: --report reads saved runs: it takes no DEVICE, --json, --scan, --zone-size, --random-start, "
       "--time-limit, --map or --image\nUsage: korvo-drive [OPTION]... [DEVICE]...\nTry 'korvo-drive --help'.\n"},
      {"one file to compare", good, {"--compare", "r.json"}, 2,
       "korvo-drive: --compare wants two files: --compare A.json B.json\n"
       "Usage: korvo-drive [OPTION]... [DEVICE]...\nTry 'korvo-drive --help'.\n"},
      {"twice", good, {"--report", "r.json", "--report=r.json"}, 2,
       "korvo-drive: --report and --compare are one at a time, each once\n"
       "Usage: korvo-drive [OPTION]... [DEVICE]...\nTry 'korvo-drive --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> files;
    if (!c.file.empty()) files.emplace_back(c.words[1], c.file);
    Ran r = Replay(files, c.words);
    EXPECT_EQ(r.code, c.code);
    // The whole output is compared, so the case that names a newer file twice also shows that the
    // first failure ends the run: its message comes once.
    EXPECT_EQ(r.said, c.said);
    // A refusal must come before any of the report is printed, or a reader could take half a
    // report for a whole one.
    EXPECT_EQ(r.report, "");
  }
}

// --report and --compare read as many drives of a run: half the room each, so that two runs
// fit side by side.
TEST(ReplayTest, ReportAndCompareReadAsManyDrives) {
  // Four drives just fit in half the room and five are one too many. The run that makes the
  // document has the whole room of eight, so it can hold both numbers.
  for (int drives : {kRoom / 2, kRoom / 2 + 1}) {
    SCOPED_TRACE(drives);
    FakeDriveHost h;
    for (int i = 0; i < drives; ++i) h.AddDrive("/dev/sr" + std::to_string(i), 200000);
    std::string doc = Start(h, {"--json"}).document;
    Ran report = Replay({{"r.json", doc}}, {"--report", "r.json"});
    Ran compare = Replay({{"r.json", doc}}, {"--compare", "r.json", "r.json"});
    if (drives <= kRoom / 2) {
      EXPECT_EQ(report.code, 0) << report.said;
      EXPECT_EQ(compare.code, 0) << compare.said;
    } else {
      EXPECT_EQ(report.said, "korvo-drive: r.json: more drives than korvo-drive reads (4)\n");
      // Since --compare reads its first file with the same limit, it must fail with the very same
      // message, and only once though the file is named twice.
      EXPECT_EQ(compare.said, report.said);
      EXPECT_EQ(compare.code, report.code);
    }
  }
}

// The picture's file is made before any drive is read, never over a file that is there; one
// that cannot be made ends the run at once, and takes back the document made for it.
TEST(ReplayTest, ThePicturesFileIsMadeFirstAndNeverOverAnother) {
  FakeDriveHost h;
  h.AddDrive("/dev/sr0", 200000);
  // The fake host takes r.svg as a file already there, so the picture must go to another name, and
  // the run still ends with 0.
  h.files = {"r.svg"};
  Ran r = Start(h, {"--json=r.json", "--svg", "r.svg"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(h.picture.path, "r.svg-1");
  EXPECT_TRUE(h.picture.closed);
  EXPECT_NE(r.picture.find("<svg "), std::string::npos);
  EXPECT_NE(r.picture.find(">/dev/sr0  KORVO TEST DVD<"), std::string::npos);

  FakeDriveHost refused;
  refused.AddDrive("/dev/sr0", 200000);
  // The document is created before the picture is refused, so the test can see both that no drive
  // was opened and that the document was taken back.
  refused.picture.refuse = true;
  Ran none = Start(refused, {"--json=r.json", "--svg=r.svg"});
  EXPECT_EQ(none.code, exit_code::kOutput);
  EXPECT_EQ(none.said, "korvo-drive: cannot create r.svg: Permission denied\n");
  EXPECT_TRUE(refused.opened.empty());
  EXPECT_TRUE(refused.document.discarded);
}

}  // namespace
}  // namespace korvo::drive
