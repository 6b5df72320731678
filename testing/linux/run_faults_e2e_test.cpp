// The real program against faults of its own record and of its process: a current folder that
// is read-only, fills up or goes away, a log name taken behind its back, a log removed or whose
// close fails, signals in the benchmarks (every one that would end the process, one ignored
// by nohup, one while the terminal takes no output), a kill, a scratch file an older run left,
// a medium cut under the benchmarks, a tight memory limit, a folder whose reading fails
// half-way or that holds more entries than a listing hands out, and terminals that are narrow,
// colourless or dumb, suspended, or where Ctrl-C or Ctrl-\ is typed. The screen must never
// claim a log that is not there, the log must keep every line written before the fault, nothing
// the run made may stay behind, and the exit code must say how the run ended.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/linux/hostile_media.h"
#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::KorvoRun;
using testing::kResultPrefixes;
using testing::Launch;
using testing::Occurrences;
using testing::Quote;
using testing::ReadAll;
using testing::Stage;

constexpr int kBoundMs = 90000;

// What a run left: its exit code, what it showed, and the current folder as it was at its end.
struct Outcome {
  int code = 0;
  std::string screen;
  std::string folder;
  std::string base;
  std::string Log(const std::string& name = "korvo001.txt") const { return ReadAll(folder + "/" + name); }
  bool Has(const std::string& name) const { return testing::Present(folder + "/" + name); }
  // The names the folder holds, sorted.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(folder, e)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

using Names = std::vector<std::string>;

struct FaultCase {
  const char* name;
  std::function<void(Stage&, Launch&)> prepare;  // the medium, the folder and how the run starts
  std::function<void(KorvoRun&, Stage&)> during;  // while it runs, or nothing
  int code;                                       // the exit code it must end with
  std::function<void(const Outcome&)> check;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

void ExpectAllResults(const std::string& log) {
  for (const char* prefix : kResultPrefixes) EXPECT_EQ(Occurrences(log, prefix), 1u) << prefix << "\n" << log;
  EXPECT_NE(log.find("Run taken "), std::string::npos) << log;
}

// The run's current folder becomes a tmpfs of its own, seen afterwards in base/after.
void OwnTmpfs(Stage& s, Launch& l, const std::string& options) {
  l.setup.push_back("mount -t tmpfs -o " + options + " tmpfs " + Quote(s.Run()) + " || exit 98");
  l.after.push_back("cp -a " + Quote(s.Run() + "/.") + " " + Quote(s.Base() + "/after"));
  std::filesystem::create_directories(s.Base() + "/after");
}

// A benchmark phase that lasts: each open of the medium's file waits 2 ms, 6,000 of them.
void SlowTransfer(Stage&, Launch& l) {
  l.pty = true;
  l.delay_openat2_us = 2000;
}

// On a terminal the run ends by waiting for Enter.
void PressEnter(KorvoRun& run, Stage&) {
  ASSERT_TRUE(run.WaitScreen("press enter to exit", kBoundMs)) << run.Screen();
  run.Type("\r");
}

void SignalInTransfer(KorvoRun& run, int signal_number) {
  ASSERT_TRUE(run.WaitScreen("performing transfer benchmark 3%", kBoundMs)) << run.Screen();
  testing::SleepMs(100);
  kill(run.KorvoPid(), signal_number);
}

// Ended by a signal in the transfer benchmark: every line so far in the log, no scratch file
// nor anything else beside it, and no "^C" that nobody typed.
void ExpectLogSettledInTransfer(const Outcome& o) {
  std::string log = o.Log();
  EXPECT_EQ(log.rfind("Korvo v0.39", 0), 0u) << log;
  EXPECT_NE(log.find("Random access, unit D:\\ : "), std::string::npos) << log;
  EXPECT_EQ(log.find("Transfer, unit "), std::string::npos) << log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "a line was cut: " << log;
  EXPECT_EQ(o.Left(), Names{"korvo001.txt"}) << "the scratch file, or something else, stayed";
  EXPECT_EQ(o.screen.find("^C"), std::string::npos) << o.screen;
}

// The same, and the terminal's colours reset.
void ExpectEndedInTransfer(const Outcome& o) {
  ExpectLogSettledInTransfer(o);
  ASSERT_GE(o.screen.size(), 4u);
  EXPECT_EQ(o.screen.substr(o.screen.size() - 4), "\x1b[0m") << "the colours were not reset";
}

// No log was made, and the screen says so twice, with the reason, and never the contrary.
void ExpectNoLog(const Outcome& o, const std::string& why) {
  EXPECT_TRUE(std::filesystem::is_empty(o.folder));
  EXPECT_EQ(Occurrences(o.screen, "not created \"korvo001.txt\" (" + why + ")"), 1u) << o.screen;
  EXPECT_EQ(Occurrences(o.screen, "created \"korvo001.txt\""), 1u) << "only as not created";
  EXPECT_EQ(Occurrences(o.screen, "log not saved to \"korvo001.txt\" (" + why + ")"), 1u) << o.screen;
  EXPECT_EQ(Occurrences(o.screen, "log saved to"), 0u) << o.screen;
  EXPECT_NE(o.screen.find("press enter to exit"), std::string::npos) << o.screen;
}

// The terminal's settings before and after the run, in base/stty-before and base/stty-after;
// the outer shell outlives the typed key with a trap of its own, which its children do not take.
void RecordTerminal(Launch& l, const char* signal_name) {
  l.pty = true;
  l.trace = false;  // the tracer would take a typed key's signal for itself
  l.setup = {std::string("trap : ") + signal_name, "stty -a > \"$base/stty-before\""};
  l.after = {"stty -a > \"$base/stty-after\""};
}

// Whether stty -a's listing has the flag set ("echoctl", not "-echoctl").
bool FlagSet(const std::string& settings, const std::string& flag) {
  return std::regex_search(settings, std::regex("(^|\\s)" + flag + "(\\s|$)"));
}

void ExpectTerminalAsBefore(const Outcome& o) {
  std::string before = ReadAll(o.base + "/stty-before");
  EXPECT_TRUE(FlagSet(before, "echoctl")) << before;
  EXPECT_EQ(ReadAll(o.base + "/stty-after"), before);
}

// The log as the run's folder holds it while the run goes on.
std::string LogOf(Stage& s) { return ReadAll(s.Run() + "/korvo001.txt"); }

bool WaitLog(Stage& s, const std::string& text, int ms) {
  int64_t deadline = testing::NowMs() + ms;
  while (LogOf(s).find(text) == std::string::npos) {
    if (testing::NowMs() > deadline) return false;
    testing::SleepMs(10);
  }
  return true;
}

// More entries in one folder than a listing hands out: kMaxFolderEntries + 1 of them, links
// to a few files. The medium is a tmpfs of the run's namespace, which is quicker to fill than
// a disk (a mount below the medium's root would not be entered).
void HugeFolder(Stage& s, Launch& l) {
  std::string root = Quote(s.Root());
  l.setup.push_back("mount -t tmpfs -o size=16m tmpfs " + root + " || exit 98");
  l.setup.push_back("head -c 70000 /dev/zero > " + Quote(s.At("data.bin")) + " && mkdir " + Quote(s.At("huge")) +
                    " || exit 97");
  l.setup.push_back("(cd " + Quote(s.At("huge")) + " && perl -e 'for $i (0..1048576) { if ($i % 60000 == 0) "
                    "{ open(F, \">e$i\") or die; close F; $f = \"e$i\" } else { link($f, \"e$i\") or die } }') "
                    "|| exit 96");
}

// The columns at which the terminal would draw each character of out: false at the first one
// past width, which would wrap onto a new row.
bool StaysWithin(const std::string& out, size_t from, int width, std::string& where) {
  int column = 1;
  for (size_t i = from; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t end = i + 2;
      while (end < out.size() && !(out[end] >= '@' && out[end] <= '~')) ++end;
      if (end >= out.size()) break;
      int n = std::atoi(out.substr(i + 2, end - i - 2).c_str());
      if (out[end] == 'C') column = std::min(width, column + std::max(n, 1));
      if (out[end] == 'H') column = 1;
      i = end;
    } else if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
    } else if ((c & 0xC0) != 0x80) {  // one cell per character, UTF-8 continuations aside
      if (column > width) {
        where = out.substr(i > 60 ? i - 60 : 0, 80);
        return false;
      }
      ++column;
    }
  }
  return true;
}

// The folder "bad" fails its first read with error, which the log gives as text; the rest of
// the medium is walked and benchmarked.
FaultCase ListingFails(const char* name, const std::string& error, const std::string& text) {
  return {name,
          [error](Stage& s, Launch& l) {
            s.File("bad/inside.bin", 10);
            l.strace_args = "-P " + Quote(s.At("bad")) + " -e trace=getdents64 -e inject=getdents64:error=" + error;
          },
          nullptr, 0,
          [text](const Outcome& o) {
            std::string log = o.Log();
            EXPECT_EQ(Occurrences(log, "Search medium D:\\  : failed " + text + "\r\n"), 1u) << log;
            EXPECT_EQ(Occurrences(o.screen, "unit D:\\ (" + text + ")"), 1u) << o.screen;
            EXPECT_NE(log.find("Found file suitable for benchmarking: D:\\data.bin, 70000 bytes\r\n"),
                      std::string::npos)
                << log;
            ExpectAllResults(log);
          }};
}

std::vector<FaultCase> FaultCases() {
  return {
      // A current folder that cannot be written, by its file system or to the user: the run goes
      // on, the screen says the log was not made and why, and the exit code says so too.
      {"ReadOnlyFolder", [](Stage& s, Launch& l) { OwnTmpfs(s, l, "ro,size=64k"); }, nullptr, 1,
       [](const Outcome& o) { ExpectNoLog(o, "write protected"); }},
      {"FolderTheUserMayNotWrite",
       [](Stage& s, Launch& l) {
         chmod(s.Run().c_str(), 0555);
         l.nobody = true;
       },
       nullptr, 1, [](const Outcome& o) { ExpectNoLog(o, "access denied"); }},
      // A folder with room for one page of log: 150 failed folders make the log longer than
      // that. What fitted stays, the rest is said to be lost.
      {"FolderFillsUpMidRun",
       [](Stage& s, Launch& l) {
         for (int i = 0; i < 150; ++i) s.Folder("b\\" + std::to_string(i));
         OwnTmpfs(s, l, "size=12k,mode=0755");
         l.setup.push_back("head -c 8192 /dev/zero > " + Quote(s.Run() + "/filler"));
       },
       nullptr, 1,
       [](const Outcome& o) {
         std::string log = o.Log();
         EXPECT_EQ(log.size(), 4096u);
         EXPECT_EQ(log.rfind("Korvo v0.39", 0), 0u) << log;
         EXPECT_NE(log.find("Found 1 devices\r\n"), std::string::npos) << log;
         EXPECT_GT(Occurrences(log, "Search medium D:\\  : failed no path found\r\n"), 50u) << log;
         EXPECT_NE(o.screen.find("created \"korvo001.txt\""), std::string::npos) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log not saved to \"korvo001.txt\" (disk full)"), 1u) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log saved to"), 0u) << o.screen;
         EXPECT_FALSE(o.Has("korvo")) << "the scratch file stayed";
       }},
      // A folder that can be written but not listed: every name looks free, and the one that is
      // taken is never written over.
      {"NameTakenBehindTheSearch",
       [](Stage& s, Launch& l) {
         std::ofstream(s.Run() + "/korvo001.txt") << "another run's\n";
         EXPECT_EQ(chown(s.Run().c_str(), 65534, 65534), 0);
         chmod(s.Run().c_str(), 0333);
         l.nobody = true;
       },
       nullptr, 0,
       [](const Outcome& o) {
         EXPECT_EQ(o.Log(), "another run's\n");
         EXPECT_NE(o.screen.find("log could be called \"korvo001.txt\""), std::string::npos) << o.screen;
         EXPECT_NE(o.screen.find("created \"korvo002.txt\""), std::string::npos) << o.screen;
         EXPECT_NE(o.screen.find("log saved to \"korvo002.txt\""), std::string::npos) << o.screen;
         ExpectAllResults(o.Log("korvo002.txt"));
       }},
      // Four runs started together in one folder: four logs, none shared.
      {"FourRunsAtOnce",
       [](Stage& s, Launch& l) {
         for (int i = 0; i < 3; ++i)
           l.setup.push_back("(cd " + Quote(s.Run()) + " && exec " KORVO_BINARY " </dev/null >/dev/null 2>&1) &");
         l.after.push_back("wait");
       },
       nullptr, 0,
       [](const Outcome& o) {
         std::smatch m;
         ASSERT_TRUE(std::regex_search(o.screen, m, std::regex("log saved to \"(korvo00[1-4]\\.txt)\""))) << o.screen;
         ExpectAllResults(o.Log(m[1].str()));
         for (const char* name : {"korvo001.txt", "korvo002.txt", "korvo003.txt", "korvo004.txt"})
           EXPECT_EQ(Occurrences(o.Log(name), "Korvo v0.39"), 1u) << name;
         EXPECT_FALSE(o.Has("korvo005.txt"));
       }},
      {"TerminatedInTheBenchmarks", SlowTransfer,
       [](KorvoRun& run, Stage&) { SignalInTransfer(run, SIGTERM); }, 128 + SIGTERM, ExpectEndedInTransfer},
      {"HungUpInTheBenchmarks", SlowTransfer,
       [](KorvoRun& run, Stage&) { SignalInTransfer(run, SIGHUP); }, 128 + SIGHUP, ExpectEndedInTransfer},
      // Nothing can be done about a kill, but every line written before it is on disk, and the
      // scratch file, which has no name, goes with the process.
      {"KilledInTheBenchmarks", SlowTransfer,
       [](KorvoRun& run, Stage&) { SignalInTransfer(run, SIGKILL); }, 128 + SIGKILL, ExpectLogSettledInTransfer},
      // Every other signal that would end the process ends the run as SIGTERM does.
      {"QuitInTheBenchmarks", SlowTransfer,
       [](KorvoRun& run, Stage&) { SignalInTransfer(run, SIGQUIT); }, 128 + SIGQUIT, ExpectEndedInTransfer},
      {"User1InTheBenchmarks", SlowTransfer,
       [](KorvoRun& run, Stage&) { SignalInTransfer(run, SIGUSR1); }, 128 + SIGUSR1, ExpectEndedInTransfer},
      {"RealTimeSignalInTheBenchmarks", SlowTransfer,
       [](KorvoRun& run, Stage&) { SignalInTransfer(run, SIGRTMIN + 1); }, 128 + SIGRTMIN + 1,
       ExpectEndedInTransfer},
      // Output stopped with Ctrl-S: a SIGTERM is honoured within a second all the same, the log
      // settled first. What the terminal has not taken is given up.
      {"TerminatedWhileTheTerminalIsStopped",
       [](Stage& s, Launch& l) {
         SlowTransfer(s, l);
         l.after = {"stty -a > \"$base/stty-after\""};
       },
       [](KorvoRun& run, Stage&) {
         ASSERT_TRUE(run.WaitScreen("performing transfer benchmark 3%", kBoundMs)) << run.Screen();
         run.Type("\x13");
         testing::SleepMs(500);  // the next progress line finds the terminal stopped
         int64_t asked = testing::NowMs();
         kill(run.KorvoPid(), SIGTERM);
         bool ended = run.EndsWithin(3000);
         int64_t took = testing::NowMs() - asked;
         run.Type("\x11");
         EXPECT_TRUE(ended) << "still running " << took << " ms after SIGTERM";
         EXPECT_LT(took, 1500);
       },
       128 + SIGTERM,
       [](const Outcome& o) {
         ExpectLogSettledInTransfer(o);
         EXPECT_TRUE(FlagSet(ReadAll(o.base + "/stty-after"), "echoctl"));
       }},
      // nohup starts the run with SIGHUP ignored: it stays ignored, and the run goes on to its end.
      {"HangUpIgnoredUnderNohup",
       [](Stage&, Launch& l) {
         l.prefix = "nohup";
         l.trace = false;
       },
       [](KorvoRun& run, Stage& s) {
         ASSERT_TRUE(WaitLog(s, "Detection taken ", kBoundMs)) << run.Screen();
         kill(run.KorvoPid(), SIGHUP);
       },
       0,
       [](const Outcome& o) {
         ExpectAllResults(o.Log());
         EXPECT_NE(o.screen.find("log saved to \"korvo001.txt\""), std::string::npos) << o.screen;
       }},
      // Ctrl-\\ typed: the run ends as on SIGTERM, and the terminal's settings are as they were.
      {"QuitTypedOnTheTerminal", [](Stage&, Launch& l) { RecordTerminal(l, "QUIT"); },
       [](KorvoRun& run, Stage&) {
         ASSERT_TRUE(run.WaitScreen("performing random access benchmark", kBoundMs)) << run.Screen();
         run.Type("\x1c");
       },
       128 + SIGQUIT,
       [](const Outcome& o) {
         ExpectTerminalAsBefore(o);
         ASSERT_GE(o.screen.size(), 4u);
         EXPECT_EQ(o.screen.substr(o.screen.size() - 4), "\x1b[0m") << "the colours were not reset";
         std::string log = o.Log();
         EXPECT_NE(log.find("Random reading, unit D:\\ : "), std::string::npos) << log;
         EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << log;
         EXPECT_EQ(o.Left(), Names{"korvo001.txt"});
       }},
      // Stopped and continued, as Ctrl-Z and fg do, while the shell set its own echo of control
      // keys meanwhile: the run's settings are applied again, and a Ctrl-C shows once.
      {"SuspendedAndContinued", [](Stage&, Launch& l) { RecordTerminal(l, "INT"); },
       [](KorvoRun& run, Stage&) {
         ASSERT_TRUE(run.WaitScreen("press enter to exit", kBoundMs)) << run.Screen();
         kill(run.KorvoPid(), SIGTSTP);
         testing::SleepMs(200);
         run.EchoControlKeys();
         kill(run.KorvoPid(), SIGCONT);
         testing::SleepMs(300);
         run.Type("\x03");
       },
       255,
       [](const Outcome& o) {
         std::string tail = o.screen.substr(o.screen.find("press enter to exit"));
         EXPECT_EQ(Occurrences(tail, "^C"), 1u) << tail;
         ExpectAllResults(o.Log());
       }},
      // A scratch file that a killed older run left under the name the transfer used: it is not
      // the run's, so it stays as it is, and the transfer still writes every byte, to its own.
      {"ScratchFileOfAKilledRunThere",
       [](Stage& s, Launch& l) {
         std::ofstream(s.Run() + "/korvo", std::ios::binary) << std::string(145, 'm');
         l.traced_more = ",write";
       },
       nullptr, 0,
       [](const Outcome& o) {
         EXPECT_EQ(o.Log("korvo"), std::string(145, 'm'));
         EXPECT_EQ(o.Left(), (Names{"korvo", "korvo001.txt"}));
         ExpectAllResults(o.Log());
         std::string trace = ReadAll(o.base + "/trace.txt");
         // strace -y shows a descriptor of a file with no name as <FOLDER/#INODE>(deleted).
         std::regex scratch_write("write\\([0-9]+<" + o.folder + "/#[0-9]+>\\(deleted\\), \"(\\\\.|[^\"\\\\])*\", 1\\) = 1");
         auto writes = std::distance(std::sregex_iterator(trace.begin(), trace.end(), scratch_write), std::sregex_iterator());
         EXPECT_EQ(writes, 6000) << "the transfer's writes to its scratch file";
       }},
      // The log removed during the benchmarks, or its whole folder: every line went with it.
      {"LogRemovedDuringTheBenchmarks", nullptr,
       [](KorvoRun& run, Stage& s) {
         ASSERT_TRUE(run.WaitScreen("performed raw read benchmark", kBoundMs)) << run.Screen();
         EXPECT_EQ(unlink((s.Run() + "/korvo001.txt").c_str()), 0);
       },
       1,
       [](const Outcome& o) {
         EXPECT_EQ(Occurrences(o.screen, "created \"korvo001.txt\""), 1u) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log not saved to \"korvo001.txt\" (no file found)"), 1u) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log saved to"), 0u) << o.screen;
         EXPECT_EQ(o.Left(), Names{});
       }},
      {"FolderRemovedDuringTheBenchmarks", nullptr,
       [](KorvoRun& run, Stage& s) {
         ASSERT_TRUE(run.WaitScreen("performed raw read benchmark", kBoundMs)) << run.Screen();
         std::filesystem::remove_all(s.Run());
       },
       1,
       [](const Outcome& o) {
         EXPECT_EQ(Occurrences(o.screen, "log not saved to \"korvo001.txt\" (folder gone)"), 1u) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log saved to"), 0u) << o.screen;
         EXPECT_NE(o.screen.find("press enter to exit"), std::string::npos) << o.screen;
       }},
      // The current folder removed before the log is made: the words say so.
      {"FolderRemovedAtTheStart",
       [](Stage& s, Launch& l) {
         std::string log = s.Run() + "/korvo001.txt";
         l.strace_args = "-P korvo001.txt -P " + Quote(log) + " -e inject=openat:delay_enter=1000000";
       },
       [](KorvoRun& run, Stage& s) {
         ASSERT_TRUE(run.WaitScreen("log could be called", kBoundMs)) << run.Screen();
         EXPECT_EQ(rmdir(s.Run().c_str()), 0);
       },
       1,
       [](const Outcome& o) {
         EXPECT_EQ(Occurrences(o.screen, "not created \"korvo001.txt\" (folder gone)"), 1u) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log not saved to \"korvo001.txt\" (folder gone)"), 1u) << o.screen;
       }},
      // The log's last close fails with an I/O error: what was written last may be lost.
      {"LogCloseFails",
       [](Stage& s, Launch& l) {
         std::string log = s.Run() + "/korvo001.txt";
         l.traced_more = ",close";
         l.strace_args = "-P korvo001.txt -P " + Quote(log) + " -e inject=close:error=EIO:when=2";
       },
       nullptr, 1,
       [](const Outcome& o) {
         EXPECT_EQ(Occurrences(o.screen, "log not saved to \"korvo001.txt\" (write fault)"), 1u) << o.screen;
         EXPECT_EQ(Occurrences(o.screen, "log saved to"), 0u) << o.screen;
         ExpectAllResults(o.Log());
       }},
      // The image behind a fuseiso mount cut to nothing once the survey is done, the file's
      // cached pages dropped: fuseiso still tells the file's old size, and every read gets
      // nothing. No time is logged for reads that got nothing; each benchmark fails, in red.
      {"MediumCutUnderTheBenchmarks",
       [](Stage& s, Launch& l) {
         Launch fuse = testing::FuseLaunch(s);
         ASSERT_FALSE(fuse.medium.empty());
         l.medium = fuse.medium;
         l.source = fuse.source;
         l.setup = fuse.setup;
         l.after = fuse.after;
       },
       [](KorvoRun& run, Stage& s) {
         ASSERT_TRUE(WaitLog(s, "Found file suitable for benchmarking", kBoundMs)) << run.Screen();
         EXPECT_EQ(truncate((s.Base() + "/disc.iso").c_str(), 0), 0);
         EXPECT_EQ(testing::RunQuietly("nsenter -t " + std::to_string(run.KorvoPid()) + " -m dd if=" +
                                       Quote(s.Base() + "/mnt/data.bin") + " iflag=nocache count=0"),
                   0);
       },
       0,
       [](const Outcome& o) {
         std::string log = o.Log();
         for (const char* prefix : kResultPrefixes)
           EXPECT_EQ(Occurrences(log, std::string(prefix) + "failed read error\r\n"), 1u) << prefix << "\n" << log;
         EXPECT_GE(Occurrences(o.screen, "unit D:\\ (read error)"), 1u) << o.screen;
         EXPECT_NE(o.screen.find("log saved to \"korvo001.txt\""), std::string::npos) << o.screen;
       }},
      // One folder of kMaxFolderEntries + 1 entries: the listing hands out that many and says
      // that it was cut, once; the walk goes on.
      {"FolderOfMoreEntriesThanAListingHandsOut",
       [](Stage& s, Launch& l) {
         HugeFolder(s, l);
         l.trace = false;
       },
       nullptr, 0,
       [](const Outcome& o) {
         std::string log = o.Log();
         EXPECT_EQ(Occurrences(log, "Search medium D:\\  : failed too many entries\r\n"), 1u) << log;
         EXPECT_EQ(Occurrences(o.screen, "unit D:\\ (too many entries)"), 1u) << o.screen;
         ExpectAllResults(log);
       }},
      // 100,000 entries in one folder, in an address space of 45,000 KiB.
      {"HundredThousandEntriesInLittleMemory",
       [](Stage& s, Launch& l) {
         s.Folder("many");
         for (int i = 0; i < 99999; ++i) {
           int fd = open(s.At("many/entry" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
           if (fd >= 0) close(fd);
         }
         s.File("many/z.bin", 3000);
         l.trace = false;
         l.setup.push_back("ulimit -v 45000");
       },
       nullptr, 0,
       [](const Outcome& o) {
         std::string log = o.Log();
         EXPECT_NE(log.find("Search medium D:\\\r\n1 folders\r\n100001 documents\r\n"
                            "Found file suitable for benchmarking: D:\\data.bin, 70000 bytes\r\n"),
                   std::string::npos)
             << log << o.screen;
         ExpectAllResults(log);
       }},
      // The second read of a folder of 3,000 entries fails: what the first read gave is kept,
      // the failure is told once, and the folder is not read again.
      {"ReadErrorHalfWayThroughAFolder",
       [](Stage& s, Launch& l) {
         s.Folder("big");
         for (int i = 0; i < 3000; ++i) {
           int fd = open(s.At("big/e" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
           if (fd >= 0) close(fd);
         }
         l.strace_args = "-P " + Quote(s.At("big")) + " -e trace=getdents64 -e inject=getdents64:error=EIO:when=2";
       },
       nullptr, 0,
       [](const Outcome& o) {
         std::string log = o.Log();
         EXPECT_EQ(Occurrences(log, "Search medium D:\\  : failed read error\r\n"), 1u) << log;
         EXPECT_EQ(Occurrences(o.screen, "unit D:\\ (read error)"), 1u) << o.screen;
         std::smatch m;
         ASSERT_TRUE(std::regex_search(log, m, std::regex("\r\n([0-9]+) documents\r\n"))) << log;
         EXPECT_GT(std::stoi(m[1].str()), 100) << "the entries read before the error were dropped";
         EXPECT_LT(std::stoi(m[1].str()), 3001);
         std::string trace = ReadAll(o.base + "/trace.txt");
         EXPECT_EQ(Occurrences(trace, "getdents64("), 2u) << trace;
         ExpectAllResults(log);
       }},
      // A folder whose listing fails at once says why, in the log and on the screen, and the
      // walk goes on without it.
      ListingFails("ListingNotPermitted", "EPERM", "access denied"),
      ListingFails("ListingFindsNoMedium", "ENOMEDIUM", "unit not ready"),
      ListingFails("ListingLosesItsMounter", "ENOTCONN", "unit not ready"),
      // Forty columns: no character is drawn past the edge, so no rewrite wraps onto a new row.
      {"NarrowTerminal", [](Stage&, Launch& l) { l.pty = true; l.columns = 40; }, PressEnter, 0,
       [](const Outcome& o) {
         std::string where;
         EXPECT_TRUE(StaysWithin(o.screen, 0, 40, where)) << "drawn past column 40 at:\n" << where;
         ExpectAllResults(o.Log());
       }},
      {"TerminalNarrowedMidRun", [](Stage&, Launch& l) { l.pty = true; },
       [](KorvoRun& run, Stage& s) {
         ASSERT_TRUE(run.WaitScreen("performing raw read benchmark", kBoundMs)) << run.Screen();
         run.Resize(40);
         PressEnter(run, s);
       },
       0,
       [](const Outcome& o) {
         // The next status line after the change is drawn for the new width.
         size_t from = o.screen.find("performing random read");
         ASSERT_NE(from, std::string::npos) << o.screen;
         from = o.screen.rfind('\r', from);
         std::string where;
         EXPECT_TRUE(StaysWithin(o.screen, from, 40, where)) << "drawn past column 40 at:\n" << where;
       }},
      {"NoColour", [](Stage&, Launch& l) { l.pty = true; l.setup.push_back("export NO_COLOR=1"); }, PressEnter, 0,
       [](const Outcome& o) {
         EXPECT_FALSE(std::regex_search(o.screen, std::regex("\x1b\\[[0-9;]*m"))) << o.screen;
         EXPECT_NE(o.screen.find("\x1b[H\x1b[2J"), std::string::npos) << "still drawn for a terminal";
         ExpectAllResults(o.Log());
       }},
      {"DumbTerminal", [](Stage&, Launch& l) { l.pty = true; l.setup.push_back("export TERM=dumb"); }, PressEnter, 0,
       [](const Outcome& o) {
         EXPECT_EQ(o.screen.find('\x1b'), std::string::npos) << o.screen;
         EXPECT_NE(o.screen.find("performed transfer benchmark"), std::string::npos) << o.screen;
         ExpectAllResults(o.Log());
       }},
      // Ctrl-C typed at the wait for Enter: one "^C", and the terminal's settings as they were.
      {"CtrlCTypedOnTheTerminal", [](Stage&, Launch& l) { RecordTerminal(l, "INT"); },
       [](KorvoRun& run, Stage&) {
         ASSERT_TRUE(run.WaitScreen("press enter to exit", kBoundMs)) << run.Screen();
         testing::SleepMs(200);
         run.Type("\x03");
       },
       255,
       [](const Outcome& o) {
         std::string tail = o.screen.substr(o.screen.find("press enter to exit"));
         EXPECT_EQ(Occurrences(tail, "^C"), 1u) << tail;
         ExpectTerminalAsBefore(o);
         ExpectAllResults(o.Log());
       }},
  };
}

class RunFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for mount namespaces, tmpfs mounts and nobody";
    for (const char* tool : {"/usr/bin/strace", "/usr/bin/unshare", "/usr/bin/setpriv", "/usr/bin/mount"})
      if (!testing::Executable(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(stage_.Ok());
  }

  Stage stage_;
};

TEST_P(RunFaultTest, SaysHowTheRecordFared) {
  const FaultCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory alone is larger than the limit.
  if (std::string(c.name) == "HundredThousandEntriesInLittleMemory") GTEST_SKIP() << "an address-space limit";
  // A million entries walked under the sanitizers would take a minute; the plain build has the row.
  if (std::string(c.name) == "FolderOfMoreEntriesThanAListingHandsOut") GTEST_SKIP() << "a million entries";
#endif
  if (std::string(c.name) == "MediumCutUnderTheBenchmarks" && !testing::HaveFuse())
    GTEST_SKIP() << "needs fuseiso, genisoimage, nsenter and a usable /dev/fuse";
  stage_.File("data.bin", 70000);
  Launch l;
  l.medium = stage_.Root();
  l.source = stage_.Base() + "/no-image.iso";
  if (c.prepare) c.prepare(stage_, l);
  Outcome o;
  {
    KorvoRun run(stage_, l);
    ASSERT_TRUE(run.Started());
    if (c.during) c.during(run, stage_);
    o.code = run.Finish(kBoundMs);
    o.screen = run.Screen();
  }
  o.base = stage_.Base();
  o.folder = testing::Present(stage_.Base() + "/after") ? stage_.Base() + "/after" : stage_.Run();
  EXPECT_EQ(o.code, c.code) << o.screen;
  c.check(o);
}

INSTANTIATE_TEST_SUITE_P(Faults, RunFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvo::linux_pc
