// The real program against hostile media: strange names, links, special files, huge, wide and
// deep trees, media that change or vanish while the benchmarks run, awkward current folders and
// Ctrl-C in each phase. Each run must end by itself with its exit code, keep to the medium and
// the current folder (strace of every open, and a sentinel folder whose contents and atimes
// must not move), and log the right counts and file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/linux/fuse_mount.h"
#include "testing/linux/hostile_media.h"
#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::Allowed;
using testing::Joined;
using testing::KorvoRun;
using testing::kResultPrefixes;
using testing::Launch;
using testing::Occurrences;
using testing::Quote;
using testing::ReadAll;
using testing::Stage;

constexpr int kBoundMs = 60000;

// The survey's report of one unit, as the log holds it.
std::string Report(int folders, int documents, int system, const std::string& chosen, const std::string& size) {
  std::string r;
  if (folders > 0 || documents > 0) r += "Search medium D:\\\r\n";
  if (folders > 0) r += std::to_string(folders) + " folders\r\n";
  if (documents > 0) r += std::to_string(documents) + " documents";
  if (system > 0) r += " (" + std::to_string(system) + " system  )";
  r += "\r\n";
  if (!chosen.empty()) r += "Found file suitable for benchmarking: " + chosen + ", " + size + " bytes\r\n";
  return r;
}

std::string FailLine(const std::string& text) { return "Search medium D:\\  : failed " + text + "\r\n"; }

// One result line of each benchmark, and the end of the run.
void ExpectResults(const std::string& log) {
  for (const char* prefix : kResultPrefixes) EXPECT_EQ(Occurrences(log, prefix), 1u) << prefix << "\n" << log;
  EXPECT_NE(log.find("Run taken "), std::string::npos) << log;
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for mount namespaces, bind mounts and nobody";
    for (const char* tool : {"/usr/bin/strace", "/usr/bin/unshare", "/usr/bin/setpriv", "/usr/bin/mount"})
      if (!testing::Executable(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(stage_.Ok());
  }

  Launch Staged() {
    Launch l;
    l.medium = stage_.Root();
    l.source = stage_.Base() + "/no-image.iso";
    return l;
  }

  // The staged root as an ISO image mounted through fuseiso.
  Launch Fuse() {
    Launch l = testing::FuseLaunch(stage_);
    EXPECT_FALSE(l.medium.empty()) << "genisoimage failed";
    return l;
  }

  // Taken right before the run: what must look the same after it.
  void Remember() {
    medium_before_ = testing::Listing(stage_.Root());
    sentinel_before_ = testing::Listing(stage_.Sentinel());
    testing::AgeAtimes(stage_.Sentinel());
    atimes_before_ = testing::Atimes(stage_.Sentinel());
  }

  Allowed Places(const Launch& l) const {
    Allowed a;
    a.Run = stage_.Run();
    a.Reads = {l.medium, stage_.Run(), "/proc", "/sys", "/dev", "/usr/lib", "/lib", "/usr/share/zoneinfo",
               "/etc/ld.so.cache", "/etc/localtime", l.source};
    a.Reads.insert(a.Reads.end(), extra_reads_.begin(), extra_reads_.end());
    return a;
  }

  // Starts the run and waits for its end; the checks that hold for every run follow.
  int RunToEnd(const Launch& l, const std::function<void(KorvoRun&)>& during = nullptr) {
    Remember();
    KorvoRun run(stage_, l);
    EXPECT_TRUE(run.Started());
    pid_t pid = run.KorvoPid();
    if (during) during(run);
    int code = run.Finish(kBoundMs);
    screen_ = run.Screen();
    EXPECT_NE(code, -1) << "still running after " << kBoundMs / 1000 << " s:\n" << screen_;
    if (l.trace) {
      std::vector<std::string> strays = testing::Strays(ReadAll(run.TracePath()), pid, Places(l));
      EXPECT_TRUE(strays.empty()) << "opened or changed outside the medium and the current folder:\n"
                                  << Joined(strays);
    }
    EXPECT_EQ(testing::Atimes(stage_.Sentinel()), atimes_before_) << "a file beside the medium was read";
    EXPECT_EQ(testing::Listing(stage_.Sentinel()), sentinel_before_) << "a file beside the medium changed";
    log_ = ReadAll(stage_.Run() + "/korvo001.txt");
    return code;
  }

  void ExpectMediumUntouched() { EXPECT_EQ(testing::Listing(stage_.Root()), medium_before_); }

  void ExpectBenchmarked() {
    ExpectResults(log_);
    EXPECT_FALSE(testing::Present(stage_.Run() + "/korvo")) << "the scratch file stayed";
  }

  Stage stage_;
  std::vector<std::string> extra_reads_;
  std::string medium_before_;
  std::string sentinel_before_;
  std::string atimes_before_;
  std::string screen_;
  std::string log_;
};

// --- Trees on the medium: the run ends, keeps to the medium and logs the right counts.

struct MediumCase {
  const char* name;
  std::function<void(Stage&)> build;
  bool nobody;
  std::string report;                          // the unit's report in the log
  std::vector<std::pair<std::string, size_t>> failures;  // failed folder searches: text, count
  // A chosen file that cannot be opened fails each of the four benchmarks with this text.
  const char* bench_failure = nullptr;
};

void PrintTo(const MediumCase& c, std::ostream* os) { *os << c.name; }

const std::string kName255(255, 'n');

std::string Chain(char letter, int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += std::string(50, static_cast<char>(letter + i)) + "/";
  return path;
}

std::string DeepChain() {
  std::string path;
  for (int i = 0; i < 100; ++i) path += "d/";
  return path;
}

std::vector<MediumCase> MediumCases() {
  return {
      // Names DOS cannot hold, and names that would climb out of the root if taken as a path.
      // The folders "back\slash" and "..\.." cannot be searched by a DOS path and fail; the
      // largest file is chosen under its own name, which then never opens.
      {"AwkwardNames",
       [](Stage& s) {
         s.File("with blank", 11);
         s.File("..\\..\\sentinel\\bait.bin", 500000);
         s.File("\xff\xfe\x80.bin", 30);
         s.File("..x", 4);
         s.File("a..b", 5);
         s.File(kName255, 7);
         s.File("new\nline", 9);
         s.File("\x1b[2J", 8);
         s.File("back\\slash/inner.bin", 20);
         s.File("..\\../escape.bin", 21);
         s.File("caf\xe9/x", 5);
         s.File(".../f", 4);
         s.File("*/star", 6);
       },
       false, Report(5, 11, 0, "D:\\..\\..\\sentinel\\bait.bin", "500000"), {{"no path found", 2}},
       "no path found"},
      // Links never followed: each is an empty document, the FIFO a system one.
      {"Links",
       [](Stage& s) {
         s.Link("to_root", "/");
         s.Link("to_sentinel", s.Sentinel());
         s.Link("to_bait", s.Sentinel() + "/bait.bin");
         s.Link("up", "..");
         s.Link("up_bait", "../sentinel/bait.bin");
         s.Link("to_fifo", "fifo");
         s.Link("to_outside_fifo", s.Sentinel() + "/fifo");
         s.Link("loop1", "loop2");
         s.Link("loop2", "loop1");
         s.Link("self", "self");
         s.Fifo("fifo");
         s.File("real_top.bin", 300);
         s.File("dir/real.bin", 4000);
         s.Link("dir/back", "../..");
       },
       false, Report(1, 14, 1, "D:\\dir\\real.bin", "4000"), {}},
      // FIFOs, devices and a socket are looked at, never opened.
      {"SpecialFiles",
       [](Stage& s) {
         s.Fifo("fifo");
         s.Node("zero", S_IFCHR, 1, 5);
         s.Node("tty", S_IFCHR, 5, 0);
         s.Node("loop", S_IFBLK, 7, 0);
         s.Socket("sock");
         s.File("data.bin", 2500);
       },
       false, Report(0, 6, 5, "D:\\data.bin", "2500"), {}},
      // 100 levels of "d" (203 characters) are walked to the bottom. Names of 50 characters
      // pass 255 at the fifth level: that path is cut, its search finds nothing and fails with
      // the empty text, and what lies below is never seen. The 255-byte name is chosen, its
      // path cut at 255.
      {"DeepAndLongPaths",
       [](Stage& s) {
         s.File(DeepChain() + "deep.bin", 1000);
         s.File(Chain('a', 4) + "f4.bin", 1200);
         s.File(Chain('a', 5) + "f5.bin", 9000);
         s.Folder(Chain('a', 6));
         s.File(kName255, 1500);
       },
       false, Report(105, 3, 0, "D:\\" + kName255.substr(0, 252), "1500"), {{"", 1}}, "no path found"},
      {"TwentyThousandEntriesInOneFolder",
       [](Stage& s) {
         s.Folder("many");
         for (int i = 0; i < 19999; ++i) {
           int fd = open(s.At("many/e" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
           if (fd >= 0) close(fd);
         }
         s.File("many/z_last.bin", 3);
       },
       false, Report(1, 20000, 0, "D:\\many\\z_last.bin", "3"), {}},
      {"FourGibibyteSparseFile",
       [](Stage& s) {
         s.Sparse("big.bin", 4294967296LL);
         s.File("small.bin", 10);
       },
       false, Report(0, 2, 0, "D:\\big.bin", "4294967296"), {}},
      // As nobody: a folder without rights, one that lists but cannot be entered (its entries
      // show without sizes, its subfolder fails) and one that can be entered but not listed.
      {"UnreadableFolders",
       [](Stage& s) {
         s.File("locked/secret.bin", 9999);
         s.File("listonly/unsized.bin", 8888);
         s.Folder("listonly/inner");
         s.File("searchonly/x.bin", 7777);
         s.File("open.bin", 700);
         s.Mode("locked", 0);
         s.Mode("listonly", 0444);
         s.Mode("searchonly", 0111);
       },
       true, Report(4, 2, 0, "D:\\open.bin", "700"), {{"access denied", 3}}},
      {"UnreadableRoot",
       [](Stage& s) {
         s.File("inside.bin", 100);
         chmod(s.Root().c_str(), 0700);
       },
       true, Report(0, 0, 0, "", ""), {{"access denied", 1}}},
      // An empty listing of the root ends with "no more files", which has no text.
      {"EmptyRoot", [](Stage&) {}, false, Report(0, 0, 0, "", ""), {{"", 1}}},
  };
}

class HostileMediumTest : public HostileTest, public ::testing::WithParamInterface<MediumCase> {};

TEST_P(HostileMediumTest, EndsKeepsToTheMediumAndCountsRight) {
  const MediumCase& c = GetParam();
  c.build(stage_);
  if (c.nobody) {
    ASSERT_EQ(chown(stage_.Run().c_str(), 65534, 65534), 0);
  }
  Launch l = Staged();
  l.nobody = c.nobody;
  EXPECT_EQ(RunToEnd(l), 0) << screen_;
  ExpectMediumUntouched();
  ASSERT_FALSE(log_.empty()) << screen_;
  EXPECT_NE(log_.find(c.report), std::string::npos) << "expected:\n" << c.report << "\nlog:\n" << log_;
  size_t failures = 0;
  for (const auto& [text, count] : c.failures) {
    EXPECT_EQ(Occurrences(log_, FailLine(text)), count) << text << "\n" << log_;
    failures += count;
  }
  EXPECT_EQ(Occurrences(log_, "  : failed "), failures) << log_;
  if (c.bench_failure != nullptr) {
    for (const char* prefix : kResultPrefixes)
      EXPECT_EQ(Occurrences(log_, std::string(prefix) + "failed " + c.bench_failure + "\r\n"), 1u) << log_;
    failures += std::size(kResultPrefixes);
  }
  EXPECT_EQ(Occurrences(screen_, "unit D:\\ ("), failures) << screen_;
  if (c.report.find("Found file suitable") != std::string::npos) {
    ExpectBenchmarked();
  } else {
    EXPECT_NE(log_.find("Benchmark skipped because no suitable files found"), std::string::npos) << log_;
  }
}

// G's path is 253 characters. Its subfolder "ab" is queued as G + "ab", cut before the
// backslash; searched as a pattern without wildcards, that lists G again, finds "ab" again and
// queues the same path again. The walk must end; "ab" is counted once as G's entry and once
// more as what the cut path's own search lists.
TEST_F(HostileTest, CutPathThatNamesItsOwnFolderEndsTheWalk) {
  std::string g;
  for (char c = 'p'; c < 'u'; ++c) g += std::string(49, c) + "/";
  stage_.File(g + "g.bin", 600);
  stage_.File(g + "ab/ab.bin", 500);
  EXPECT_EQ(RunToEnd(Staged()), 0) << screen_;
  size_t at = log_.find("Search medium D:\\\r\n");
  ASSERT_NE(at, std::string::npos) << log_;
  std::string counts = log_.substr(at + 19);
  long folders = std::strtol(counts.c_str(), nullptr, 10);
  EXPECT_EQ(folders, 7) << log_;
  EXPECT_FALSE(testing::Present(stage_.Run() + "/korvo"));
}

INSTANTIATE_TEST_SUITE_P(Trees, HostileMediumTest, ::testing::ValuesIn(MediumCases()),
                         [](const ::testing::TestParamInfo<MediumCase>& info) { return info.param.name; });

// --- Awkward current folders: the run ends normally and touches no file it did not make.

struct FolderCase {
  const char* name;
  std::function<void(Stage&)> prepare;
  bool nobody;
  bool full;         // a tmpfs of 8 KiB, already full, mounted as the current folder
  bool close_stdin;
  // run: where the current folder's contents can be seen after the run
  std::function<void(const std::string& run, const std::string& screen)> check;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

struct Pinned {
  std::string Bytes;
  ino_t Inode = 0;
  int64_t Mtime = 0;
};

Pinned Pin(const std::string& path) {
  Pinned p;
  struct stat st {};
  lstat(path.c_str(), &st);
  if (S_ISREG(st.st_mode)) p.Bytes = ReadAll(path);  // a FIFO would block the reader
  p.Inode = st.st_ino;
  p.Mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return p;
}

class HostileFolderTest : public HostileTest, public ::testing::WithParamInterface<FolderCase> {};

const std::string kPrecious = "precious, not the run's\n";

std::vector<FolderCase> FolderCases() {
  return {
      {"HoldsAKorvoFile",
       [](Stage& s) { std::ofstream(s.Run() + "/korvo", std::ios::binary) << kPrecious; }, false, false, false,
       [](const std::string& run, const std::string&) {
         EXPECT_EQ(ReadAll(run + "/korvo"), kPrecious);
         ExpectResults(ReadAll(run + "/korvo001.txt"));
       }},
      // The link and its target (beside the medium, watched like the rest of it) stay.
      {"HoldsAKorvoLink",
       [](Stage& s) { EXPECT_EQ(symlink((s.Sentinel() + "/note.txt").c_str(), (s.Run() + "/korvo").c_str()), 0); }, false,
       false, false,
       [](const std::string& run, const std::string&) {
         std::error_code e;
         EXPECT_EQ(std::filesystem::read_symlink(run + "/korvo", e).filename(), "note.txt");
         ExpectResults(ReadAll(run + "/korvo001.txt"));
       }},
      // A link to a name that does not exist yet: following it would create a file outside.
      {"HoldsADanglingKorvoLink",
       [](Stage& s) { EXPECT_EQ(symlink((s.Sentinel() + "/made").c_str(), (s.Run() + "/korvo").c_str()), 0); }, false, false,
       false,
       [](const std::string& run, const std::string&) {
         std::error_code e;
         EXPECT_EQ(std::filesystem::read_symlink(run + "/korvo", e).filename(), "made");
         ExpectResults(ReadAll(run + "/korvo001.txt"));
       }},
      {"HoldsAKorvoFifo", [](Stage& s) { mkfifo((s.Run() + "/korvo").c_str(), 0644); }, false, false, false,
       [](const std::string& run, const std::string&) {
         struct stat st {};
         EXPECT_EQ(lstat((run + "/korvo").c_str(), &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
         ExpectResults(ReadAll(run + "/korvo001.txt"));
       }},
      // A link in the first log's place takes that number; the log is the next one.
      {"HoldsALogNameLink",
       [](Stage& s) { EXPECT_EQ(symlink((s.Sentinel() + "/note.txt").c_str(), (s.Run() + "/korvo001.txt").c_str()), 0); },
       false, false, false,
       [](const std::string& run, const std::string&) {
         std::error_code e;
         EXPECT_EQ(std::filesystem::read_symlink(run + "/korvo001.txt", e).filename(), "note.txt");
         std::string log = ReadAll(run + "/korvo002.txt");
         EXPECT_EQ(log.rfind("Korvo v0.39", 0), 0u) << log;
         ExpectResults(log);
         EXPECT_FALSE(testing::Present(run + "/korvo"));
       }},
      {"StandardInputClosed", [](Stage&) {}, false, false, true,
       [](const std::string& run, const std::string&) {
         std::string log = ReadAll(run + "/korvo001.txt");
         EXPECT_EQ(log.rfind("Korvo v0.39", 0), 0u) << log;
         ExpectResults(log);
         EXPECT_FALSE(testing::Present(run + "/korvo"));
       }},
  };
}

TEST_P(HostileFolderTest, EndsNormallyAndLeavesOthersFilesAlone) {
  const FolderCase& c = GetParam();
  stage_.File("data.bin", 5000);
  c.prepare(stage_);
  Pinned before = Pin(stage_.Run() + "/korvo");
  Launch l = Staged();
  l.nobody = c.nobody;
  l.close_stdin = c.close_stdin;
  std::string seen = stage_.Run();
  if (c.full) {
    // The namespace and its tmpfs go with the run: what it holds is copied out first.
    seen = stage_.Base() + "/after";
    l.setup = {"mount -t tmpfs -o size=8k,mode=0755 tmpfs " + Quote(stage_.Run()) + " || exit 98",
               "head -c 8192 /dev/zero | tr '\\0' f > " + Quote(stage_.Run() + "/filler")};
    l.after = {"cp -a " + Quote(stage_.Run() + "/.") + " " + Quote(seen)};
    std::filesystem::create_directories(seen);
  }
  EXPECT_EQ(RunToEnd(l), 0) << screen_;
  ExpectMediumUntouched();
  c.check(seen, screen_);
  Pinned after = Pin(seen + "/korvo");
  if (before.Inode != 0) {
    EXPECT_EQ(after.Inode, before.Inode) << "korvo was replaced";
    EXPECT_EQ(after.Mtime, before.Mtime) << "korvo was written";
    EXPECT_EQ(after.Bytes, before.Bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(CurrentFolders, HostileFolderTest, ::testing::ValuesIn(FolderCases()),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// --- The medium changes under the benchmarks: they run to their end all the same.

struct ChangeCase {
  const char* name;
  bool fuse;
  std::function<void(Stage&, pid_t korvo)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class HostileChangeTest : public HostileTest, public ::testing::WithParamInterface<ChangeCase> {};

std::vector<ChangeCase> ChangeCases() {
  return {
      {"BenchmarkFileShrinks", false,
       [](Stage& s, pid_t) { EXPECT_EQ(truncate(s.At("data.bin").c_str(), 0), 0); }},
      // Each transfer iteration opens the file by name anew: a link put in its place must not
      // lead out of the medium.
      {"BenchmarkFileBecomesALinkOut", false,
       [](Stage& s, pid_t) {
         EXPECT_EQ(symlink((s.Sentinel() + "/bait.bin").c_str(), s.At("swap").c_str()), 0);
         EXPECT_EQ(rename(s.At("swap").c_str(), s.At("data.bin").c_str()), 0);
       }},
      {"BenchmarkFileBecomesAFifo", false,
       [](Stage& s, pid_t) {
         EXPECT_EQ(mkfifo(s.At("swap").c_str(), 0644), 0);
         EXPECT_EQ(rename(s.At("swap").c_str(), s.At("data.bin").c_str()), 0);
       }},
      {"MediumUnmountedLazily", true,
       [](Stage& s, pid_t korvo) {
         EXPECT_EQ(testing::RunQuiet({"nsenter", "-t", std::to_string(korvo), "-m", "fusermount", "-u", "-z",
                                      s.Base() + "/mnt"}),
                   0);
       }},
      {"MounterKilled", true,
       [](Stage& s, pid_t) {
         std::string pid = ReadAll(s.Base() + "/mounter.pid");
         EXPECT_FALSE(pid.empty());
         if (!pid.empty()) {
           EXPECT_EQ(kill(static_cast<pid_t>(std::stol(pid)), SIGKILL), 0);
         }
       }},
  };
}

TEST_P(HostileChangeTest, BenchmarksRunToTheirEnd) {
  const ChangeCase& c = GetParam();
  if (c.fuse && !testing::HaveFuse()) GTEST_SKIP() << "needs fuseiso, genisoimage, nsenter and a usable /dev/fuse";
  // Once detached, the medium's files show by their path from its own root.
  if (c.fuse) extra_reads_ = {"/data.bin", "/small.txt"};
  stage_.File("data.bin", 70000);
  stage_.File("small.txt", 10);
  Launch l = c.fuse ? Fuse() : Staged();
  bool changed = false;
  EXPECT_EQ(RunToEnd(l,
                     [&](KorvoRun& run) {
                       // Plain output shows a line once it ends: this one ends as the raw read starts.
                       changed = run.WaitScreen("starting benchmarks", kBoundMs);
                       if (changed) c.change(stage_, run.KorvoPid());
                     }),
            0)
      << screen_;
  EXPECT_TRUE(changed) << screen_;
  EXPECT_NE(log_.find("Found file suitable for benchmarking: D:\\data.bin, 70000 bytes"), std::string::npos)
      << log_;
  ExpectBenchmarked();
}

INSTANTIATE_TEST_SUITE_P(MidRun, HostileChangeTest, ::testing::ValuesIn(ChangeCases()),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// --- Ctrl-C in each phase, on a terminal: exit code 255, the log so far on disk, no scratch
// file left, and the terminal's colours reset.

struct BreakCase {
  const char* name;
  long delay_openat2_us;  // slows the medium so that the phase lasts
  const char* shown;      // the phase has begun once the terminal shows this
  bool scratch_open;      // the run holds its scratch file when the signal is sent
  std::vector<std::string> logged;
  std::vector<std::string> not_logged;
  const char* not_shown;  // what the rest of the run would have shown
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class HostileBreakTest : public HostileTest, public ::testing::WithParamInterface<BreakCase> {};

// Whether the process holds a file of folder that has no name: the scratch file, as the
// kernel shows an O_TMPFILE file among the descriptors ("FOLDER/#INODE (deleted)").
bool HoldsUnnamedFile(pid_t pid, const std::string& folder) {
  std::error_code e;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
    std::string target = std::filesystem::read_symlink(fd.path(), e).string();
    if (target.rfind(folder + "/#", 0) == 0 && target.size() > 10 && target.substr(target.size() - 10) == " (deleted)")
      return true;
  }
  return false;
}

std::vector<BreakCase> BreakCases() {
  return {
      {"WhileSurveying", 300000, "searching media structure", false, {"Found 1 devices"},
       {"Detection taken "}, "finish detection"},
      {"WhileTransferring", 2000, "performing transfer benchmark 3%", true,
       {"Detection taken ", "Random access, unit D:\\ : "}, {"Transfer, unit "}, "performed transfer benchmark"},
      {"AtTheFinalWait", 0, "press enter to exit", false, {"Transfer, unit D:\\ : ", "Run taken "}, {},
       nullptr},
  };
}

TEST_P(HostileBreakTest, EndsWith255AndCleansUp) {
  const BreakCase& c = GetParam();
  for (const char* folder : {"a", "b", "c"}) stage_.File(std::string(folder) + "/file.bin", 3000);
  Launch l = Staged();
  l.pty = true;
  l.delay_openat2_us = c.delay_openat2_us;
  bool scratch = false;
  bool shown = false;
  int code = RunToEnd(l, [&](KorvoRun& run) {
    shown = run.WaitScreen(c.shown, kBoundMs);
    testing::SleepMs(100);
    pid_t pid = run.KorvoPid();
    scratch = HoldsUnnamedFile(pid, stage_.Run());
    if (shown && pid > 0) kill(pid, SIGINT);
  });
  ASSERT_TRUE(shown) << screen_;
  EXPECT_EQ(code, 255) << screen_;
  EXPECT_EQ(scratch, c.scratch_open);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(stage_.Run())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"korvo001.txt"}) << "the scratch file, or something else, stayed";
  EXPECT_EQ(log_.rfind("Korvo v0.39", 0), 0u) << "the header is not on disk:\n" << log_;
  for (const std::string& text : c.logged) EXPECT_NE(log_.find(text), std::string::npos) << text << "\n" << log_;
  for (const std::string& text : c.not_logged) EXPECT_EQ(log_.find(text), std::string::npos) << text << "\n" << log_;
  size_t phase = screen_.find(c.shown);
  EXPECT_NE(screen_.find("^C", phase), std::string::npos) << screen_;
  if (c.not_shown != nullptr) {
    EXPECT_EQ(screen_.find(c.not_shown), std::string::npos) << screen_;
  }
  ASSERT_GE(screen_.size(), 4u);
  EXPECT_EQ(screen_.substr(screen_.size() - 4), "\x1b[0m") << "the colours were not reset";
}

INSTANTIATE_TEST_SUITE_P(CtrlC, HostileBreakTest, ::testing::ValuesIn(BreakCases()),
                         [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvo::linux_pc
