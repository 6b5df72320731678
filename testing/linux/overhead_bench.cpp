// Linux: what the benchmark phase costs beyond the operations it times. Each benchmark runs
// through the real harness and LinuxPlatform on a staged CD unit, against a plain loop that makes
// the same system calls and takes the same two clock readings per sample; so does the whole
// phase, on the staged folder and on the same file in an ISO image mounted through fuseiso.
// --probe=NAME instead runs one benchmark once and nothing else, for counting its system calls
// under strace.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/access_benchmarks.h"
#include "bench/harness.h"
#include "bench/iterations.h"
#include "bench/read_benchmarks.h"
#include "platform/linux/linux_platform.h"
#include "platform/random.h"
#include "state/run_state.h"
#include "testing/linux/fuse_mount.h"
#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

constexpr int64_t kFileSize = 70000;
constexpr const char* kFileName = "BENCH.BIN";
constexpr const char* kUnitPath = "D:\\BENCH.BIN";
// The same file in a folder, as the largest file of a real disc mostly is.
constexpr const char* kFolderName = "DATA";
constexpr const char* kFolderFile = "DATA/BENCH.BIN";
constexpr const char* kFolderPath = "D:\\DATA\\BENCH.BIN";
constexpr uint8_t kDrive = 3;  // D:
// The generator's state before each timed benchmark, so that both loops draw the same lengths.
constexpr uint32_t kStartValue = 4242;

struct Phase {
  const char* Name;
  void (*Run)(RunState& run);
  uint32_t Total;
};

const Phase kPhases[] = {
    {"raw_read", RawReadBenchmark, kRawReadIterations},
    {"random_read", RandomReadBenchmark, kRandomReadIterations},
    {"random_access", RandomAccessBenchmark, kRandomAccessIterations},
    {"transfer", TransferBenchmark, kTransferIterations},
};

double Seconds() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The status lines' pauses as they were slept, counted by the nanosleep below.
struct Pauses {
  double Seconds = 0;
  int Count = 0;
};
Pauses slept;

// True when the program exits with 0, its output silenced.
bool RunQuiet(const std::vector<std::string>& argv) { return testing::RunQuiet(argv) == 0; }

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

// A temporary folder holding the medium (a plain folder that a staged mountinfo calls an
// iso9660 mount), two staged machines that see it as D:, and the current folder for the
// scratch files; where FUSE works, also an ISO image of the medium mounted through fuseiso
// and a third staged machine that sees that mount as D:.
class Bed {
 public:
  Bed() = default;
  ~Bed() {
    if (medium_fd_ >= 0) close(medium_fd_);
    if (fuse_fd_ >= 0) close(fuse_fd_);
    if (base_.empty()) return;
    if (chdir("/") != 0) return;
    if (!fuse_.Unmount()) return;  // never remove what may still be mounted
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  Bed(const Bed&) = delete;
  Bed& operator=(const Bed&) = delete;

  // Empty on success, else what went wrong. The fuseiso mount is tried only with_fuse.
  std::string Make(bool with_fuse) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-overhead-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return "no temporary folder";
    base_ = pattern;
    std::string medium = base_ + "/medium";
    std::error_code error;
    for (const char* sub : {"/medium", "/work", "/image/proc/self", "/image/sys", "/image/dev",
                            "/drive/proc/self", "/drive/proc/sys/dev/cdrom", "/drive/sys", "/drive/dev"})
      std::filesystem::create_directories(base_ + sub, error);
    std::string content(static_cast<size_t>(kFileSize), '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    bool ok = WriteFile(medium + "/" + kFileName, content);
    std::filesystem::create_directories(medium + "/" + kFolderName, error);
    ok = ok && WriteFile(medium + "/" + kFolderFile, content);
    // A mounted image: a unit without a device.
    ok = ok && WriteFile(base_ + "/image/proc/self/mountinfo",
                         "36 25 0:99 / " + medium + " ro,relatime - iso9660 korvo-image ro\n");
    // An optical drive: each open of a file on it first asks the drive's status. The staged
    // device is a plain file, which answers that ioctl at once with ENOTTY.
    ok = ok && WriteFile(base_ + "/drive/proc/sys/dev/cdrom/info",
                         "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr0\n");
    ok = ok && WriteFile(base_ + "/drive/dev/sr0", "");
    ok = ok && WriteFile(base_ + "/drive/proc/self/mountinfo", "36 25 11:0 / " + medium +
                                                                  " ro,relatime - iso9660 " + base_ +
                                                                  "/drive/dev/sr0 ro\n");
    if (!ok) return "cannot stage the medium in " + base_;
    medium_fd_ = open(medium.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (medium_fd_ < 0) return "cannot open " + medium;
    if (chdir((base_ + "/work").c_str()) != 0) return "cannot enter " + base_ + "/work";
    if (with_fuse) fuse_why_ = MakeFuse();
    return "";
  }

  // Empty once the image is mounted, else why not.
  std::string MakeFuse() {
    std::string image = base_ + "/medium.iso";
    std::string mount = base_ + "/fuse";
    std::error_code error;
    for (const char* sub : {"/fuse", "/fuseroots/proc/self", "/fuseroots/sys", "/fuseroots/dev"})
      std::filesystem::create_directories(base_ + sub, error);
    if (!RunQuiet({"genisoimage", "-quiet", "-R", "-o", image, base_ + "/medium"}))
      return "genisoimage is missing or failed";
    std::string why;
    if (!fuse_.Mount(image, mount, why)) return "fuseiso could not mount the image: " + why;
    if (!WriteFile(base_ + "/fuseroots/proc/self/mountinfo", "36 25 0:98 / " + mount +
                                                                " ro,relatime - fuse.fuseiso " + image +
                                                                " ro,user_id=0,group_id=0\n"))
      return "cannot stage the fuseiso unit";
    fuse_fd_ = open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fuse_fd_ < 0) return "cannot open " + mount;
    return "";
  }

  LinuxRoots Roots(const char* which) const {
    LinuxRoots roots;
    roots.Proc = base_ + "/" + which + "/proc";
    roots.Sys = base_ + "/" + which + "/sys";
    roots.Dev = base_ + "/" + which + "/dev";
    return roots;
  }
  int MediumFd() const { return medium_fd_; }
  int FuseFd() const { return fuse_fd_; }
  const std::string& FuseWhy() const { return fuse_why_; }

 private:
  std::string base_;
  int medium_fd_ = -1;
  int fuse_fd_ = -1;
  testing::FuseMount fuse_;
  std::string fuse_why_ = "not tried";
};

// The platform and the run-wide values as the survey leaves them: one CD unit, D:, whose
// benchmark file is BENCH.BIN. The screen goes to /dev/null, as one write per line.
class Machine {
 public:
  explicit Machine(const LinuxRoots& roots, const char* path = kUnitPath)
      : path_(path),
        null_(open("/dev/null", O_RDWR | O_CLOEXEC)),
        pc_(std::make_unique<LinuxPlatform>(roots, null_, null_)),
        run_(std::make_unique<RunState>(*pc_)) {
    run_->FirstUnit = kDrive;
    run_->UnitCount = 1;
    run_->BestSize[kDrive] = kFileSize;
    run_->BestPath[kDrive] = path;
  }
  ~Machine() {
    run_.reset();
    pc_.reset();
    if (null_ >= 0) close(null_);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Empty when the platform reaches the file as D:\BENCH.BIN with its full size.
  std::string Check() {
    Handle h = kNoHandle;
    if (pc_->OpenRecords(path_, h) != code::kOk) return std::string("the platform cannot open ") + path_;
    int64_t size = 0;
    pc_->FileSize(h, size);
    pc_->CloseRecords(h);
    if (size != kFileSize) return "the platform sees BENCH.BIN with the wrong size";
    // The first reading of the local time loads the zone; the phases should not pay for that.
    run_->Random.Reseed(*pc_);
    return "";
  }

  // One benchmark over the unit, in seconds, without the pause of its opening status line as
  // it was slept: a wake-up late by a loaded machine is no cost of the loop.
  double Time(const Phase& phase) {
    run_->Random.SetSeed(kStartValue);
    Pauses before = slept;
    double start = Seconds();
    phase.Run(*run_);
    return Seconds() - start - (slept.Seconds - before.Seconds);
  }

  // The whole phase from its first status line to its last, in seconds; paused = the seconds
  // of it that the status lines slept.
  double TimePhase(double& paused) {
    Pauses before = slept;
    double start = Seconds();
    RunBenchmarks(*run_);
    double spent = Seconds() - start;
    paused = slept.Seconds - before.Seconds;
    return spent;
  }

  Platform& Pc() { return *pc_; }

 private:
  const char* path_;
  int null_;
  std::unique_ptr<LinuxPlatform> pc_;
  std::unique_ptr<RunState> run_;
};

// --- The plain loops: the system calls straight from here, two clock readings per sample.

struct Bare {
  int MediumFd;
  bool Beneath = false;  // opens with openat2 and every resolve flag below the root
  const char* Path = kFileName;
  uint32_t State = kStartValue;
  int64_t Tally = 0;
  int64_t Moved = 0;

  // The run's generator step, written out so that no code of ours is in the loop.
  uint16_t Draw(uint16_t n) {
    State = State * 1664525u + 1013904223u;
    return static_cast<uint16_t>(((State >> 16) * n) >> 16);
  }
  void Sample(const timespec& a, const timespec& b) {
    Tally += ((b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec)) / 10000000;
  }
  int OpenFile() {
    if (!Beneath) return openat(MediumFd, Path, O_RDONLY | O_CLOEXEC);
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    return static_cast<int>(syscall(SYS_openat2, MediumFd, Path, &how, sizeof how));
  }
  static int64_t Position(int64_t size, uint16_t r) {
    return static_cast<int64_t>(nearbyint(static_cast<double>(size) * (r / 100.0)));
  }
};

void BareRawRead(Bare& bare, uint32_t total) {
  int fd = bare.OpenFile();
  uint8_t byte = 0;
  timespec a, b;
  for (uint32_t i = 0; i < total; ++i) {
    clock_gettime(CLOCK_MONOTONIC, &a);
    bare.Moved += lseek(fd, 0, SEEK_SET);
    bare.Moved += read(fd, &byte, 1);
    clock_gettime(CLOCK_MONOTONIC, &b);
    bare.Sample(a, b);
  }
  close(fd);
}

void BareRandomRead(Bare& bare, uint32_t total) {
  int fd = bare.OpenFile();
  uint16_t m = static_cast<uint16_t>(kFileSize & 0xFFFF);
  timespec a, b;
  for (uint32_t i = 0; i < total; ++i) {
    clock_gettime(CLOCK_MONOTONIC, &a);
    bare.Moved += lseek(fd, 0, SEEK_SET);
    uint16_t n = static_cast<uint16_t>(1 + bare.Draw(m));
    void* block = malloc(n);
    bare.Moved += read(fd, block, n);
    clock_gettime(CLOCK_MONOTONIC, &b);
    bare.Sample(a, b);
    free(block);
  }
  close(fd);
}

void BareRandomAccess(Bare& bare, uint32_t total) {
  int fd = bare.OpenFile();
  timespec a, b;
  struct stat st {};
  for (uint32_t i = 0; i < total; ++i) {
    clock_gettime(CLOCK_MONOTONIC, &a);
    fstat(fd, &st);
    bare.Moved += lseek(fd, Bare::Position(st.st_size, bare.Draw(100)), SEEK_SET);
    clock_gettime(CLOCK_MONOTONIC, &b);
    bare.Sample(a, b);
  }
  close(fd);
}

// The scratch file as the run makes it where it can: unnamed, in the current folder.
int BareScratch() { return open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }

void BareTransfer(Bare& bare, uint32_t total) {
  int scratch = BareScratch();
  uint8_t byte = 0;
  timespec a, b;
  struct stat st {};
  for (uint32_t i = 1; i <= total; ++i) {
    clock_gettime(CLOCK_MONOTONIC, &a);
    int fd = bare.OpenFile();
    fstat(fd, &st);
    bare.Moved += lseek(fd, Bare::Position(st.st_size, bare.Draw(99)), SEEK_SET);
    bare.Moved += read(fd, &byte, 1);
    bare.Moved += write(scratch, &byte, 1);
    close(fd);
    clock_gettime(CLOCK_MONOTONIC, &b);
    bare.Sample(a, b);
    if (i % kTransferProgressEvery == 0) {
      close(scratch);
      scratch = BareScratch();
    }
  }
  close(scratch);
}

using BareLoop = void (*)(Bare& bare, uint32_t total);
const BareLoop kBareLoops[] = {BareRawRead, BareRandomRead, BareRandomAccess, BareTransfer};

double TimeBare(int medium_fd, size_t which, bool beneath = false, const char* path = kFileName) {
  Bare bare{medium_fd, beneath, path};
  bare.Draw(8);  // the pause draw of the harness's opening line
  double start = Seconds();
  kBareLoops[which](bare, kPhases[which].Total);
  double spent = Seconds() - start;
  benchmark::DoNotOptimize(bare.Tally);
  benchmark::DoNotOptimize(bare.Moved);
  return spent;
}

// --- Both loops back to back, in turn first, so that whatever else the machine does weighs on
// both alike; the ratio of each pair is korvo's time over the plain loop's.

enum class Unit { kImage, kDrive, kFolder, kFuse };

struct Bench {
  Bed bed;
  std::unique_ptr<Machine> image;
  std::unique_ptr<Machine> drive;
  std::unique_ptr<Machine> folder;  // the image unit, with the file in a folder
  std::unique_ptr<Machine> fuse;  // null where the image could not be mounted

  std::string Make(bool with_fuse) {
    std::string why = bed.Make(with_fuse);
    if (!why.empty()) return why;
    image = std::make_unique<Machine>(bed.Roots("image"));
    drive = std::make_unique<Machine>(bed.Roots("drive"));
    folder = std::make_unique<Machine>(bed.Roots("image"), kFolderPath);
    why = image->Check();
    if (!why.empty()) return "image unit: " + why;
    why = drive->Check();
    if (!why.empty()) return "drive unit: " + why;
    why = folder->Check();
    if (!why.empty()) return "image unit, file in a folder: " + why;
    if (bed.FuseWhy().empty()) {
      fuse = std::make_unique<Machine>(bed.Roots("fuseroots"));
      why = fuse->Check();
      if (!why.empty()) return "fuseiso unit: " + why;
    }
    return "";
  }
  Machine* Of(Unit unit) {
    if (unit == Unit::kImage) return image.get();
    if (unit == Unit::kDrive) return drive.get();
    return unit == Unit::kFolder ? folder.get() : fuse.get();
  }
  int MediumFd(Unit unit) const { return unit == Unit::kFuse ? bed.FuseFd() : bed.MediumFd(); }
};

constexpr size_t kWholePhase = std::size(kPhases);  // a pair's Phase: all four in turn

struct Pair {
  const char* Name;
  size_t Phase;
  Unit On;
  bool Beneath = false;  // the plain loop opens with openat2 as the unit layer does
};

// Only the transfer opens a file in its loop, where an optical drive's status is asked.
const Pair kPairs[] = {
    {"pair/raw_read", 0, Unit::kImage},
    {"pair/random_read", 1, Unit::kImage},
    {"pair/random_access", 2, Unit::kImage},
    {"pair/transfer", 3, Unit::kImage},
    {"pair/transfer_drive", 3, Unit::kDrive},
    {"pair/transfer_folder", 3, Unit::kFolder},
    {"pair/transfer_beneath", 3, Unit::kImage, true},
    {"pair/phase", kWholePhase, Unit::kImage},
    {"fuse/raw_read", 0, Unit::kFuse},
    {"fuse/random_read", 1, Unit::kFuse},
    {"fuse/random_access", 2, Unit::kFuse},
    {"fuse/transfer", 3, Unit::kFuse},
    {"fuse/phase", kWholePhase, Unit::kFuse},
};

// korvo's and the plain loop's seconds for one pair's work; paused = the seconds of korvo's that
// its status lines slept (for a single benchmark the one pause is already taken off, as slept).
double TimeKorvo(Machine& machine, size_t which, double& paused) {
  paused = 0;
  if (which < kWholePhase) return machine.Time(kPhases[which]);
  return machine.TimePhase(paused);
}

double TimeBareOf(int medium_fd, size_t which, bool beneath, const char* path) {
  if (which < kWholePhase) return TimeBare(medium_fd, which, beneath, path);
  double spent = 0;
  for (size_t i = 0; i < kWholePhase; ++i) spent += TimeBare(medium_fd, i, beneath);
  return spent;
}

void TimePairs(benchmark::State& state, Machine& machine, int medium_fd, const Pair& pair) {
  uint64_t iterations = 0;
  if (pair.Phase < kWholePhase) {
    iterations = kPhases[pair.Phase].Total;
  } else {
    for (const Phase& p : kPhases) iterations += p.Total;
  }
  double korvo = 0;
  double bare = 0;
  double paused = 0;
  bool korvo_first = true;
  for (auto _ : state) {
    double k = 0;
    double b = 0;
    double p = 0;
    if (korvo_first) k = TimeKorvo(machine, pair.Phase, p);
    b = TimeBareOf(medium_fd, pair.Phase, pair.Beneath, pair.On == Unit::kFolder ? kFolderFile : kFileName);
    if (!korvo_first) k = TimeKorvo(machine, pair.Phase, p);
    korvo_first = !korvo_first;
    korvo += k;
    bare += b;
    paused += p;
    state.SetIterationTime(k + b);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["korvo_ms"] = korvo * 1e3 / n;
  state.counters["bare_ms"] = bare * 1e3 / n;
  state.counters["paused_ms"] = paused * 1e3 / n;
  state.counters["korvo_ns_per_iteration"] = korvo * 1e9 / n / static_cast<double>(iterations);
  state.counters["bare_ns_per_iteration"] = bare * 1e9 / n / static_cast<double>(iterations);
  state.counters["ratio"] = bare > 0 ? korvo / bare : 0;
}

// The transfer's open and close alone, taken apart: through the platform on each kind of unit,
// and the bare calls with and without openat2's resolve flags and the regular-file check.
void OpenThroughPlatform(benchmark::State& state, Machine& machine) {
  Platform& pc = machine.Pc();
  for (auto _ : state) {
    Handle h = kNoHandle;
    pc.OpenRecords(kUnitPath, h);
    pc.CloseRecords(h);
  }
}

enum class BareOpen { kOpenat, kOpenatFstat, kOpenat2, kOpenat2Fstat };

void OpenBare(benchmark::State& state, int medium_fd, BareOpen kind) {
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  struct stat st {};
  for (auto _ : state) {
    int fd = kind == BareOpen::kOpenat || kind == BareOpen::kOpenatFstat
                 ? openat(medium_fd, kFileName, O_RDONLY | O_CLOEXEC)
                 : static_cast<int>(syscall(SYS_openat2, medium_fd, kFileName, &how, sizeof how));
    if (kind == BareOpen::kOpenat2Fstat || kind == BareOpen::kOpenatFstat) fstat(fd, &st);
    close(fd);
  }
}

void Register(Bench& bench) {
  for (const Pair& pair : kPairs) {
    if (bench.Of(pair.On) == nullptr) continue;
    benchmark::RegisterBenchmark(pair.Name, [&bench, &pair](benchmark::State& state) {
      TimePairs(state, *bench.Of(pair.On), bench.MediumFd(pair.On), pair);
    })->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("open/korvo_image_unit",
                               [&bench](benchmark::State& s) { OpenThroughPlatform(s, *bench.image); });
  benchmark::RegisterBenchmark("open/korvo_drive_unit",
                               [&bench](benchmark::State& s) { OpenThroughPlatform(s, *bench.drive); });
  const std::pair<const char*, BareOpen> bare[] = {{"open/bare_openat2_fstat", BareOpen::kOpenat2Fstat},
                                                    {"open/bare_openat2", BareOpen::kOpenat2},
                                                    {"open/bare_openat_fstat", BareOpen::kOpenatFstat},
                                                    {"open/bare_openat", BareOpen::kOpenat}};
  for (const auto& [name, kind] : bare)
    benchmark::RegisterBenchmark(
        name, [&bench, kind](benchmark::State& s) { OpenBare(s, bench.bed.MediumFd(), kind); });
}

// --- Reporting: per benchmark the medians over the repetitions, and the fastest repetitions,
// which the rest of the machine disturbed least.

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  // Shows the aggregates alone when there are repetitions, but keeps every run for the ratios.
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      bool single = r.run_type == Run::RT_Iteration;
      if (single && !r.error_occurred && r.counters.count("ratio") != 0) Keep(r);
      if (!single || r.repetitions <= 1) shown.push_back(r);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (seen_.empty()) return;
    std::ostream& out = GetOutputStream();
    char line[200];
    snprintf(line, sizeof line, "\n%-23s %5s %9s %9s %7s %9s %9s %7s\n", "ms per unit", "runs", "korvo",
             "bare", "ratio", "korvo min", "bare min", "ratio");
    out << line;
    for (Unit unit : {Unit::kImage, Unit::kFuse}) {
      Figures sum;
      int parts = 0;
      for (const Pair& pair : kPairs) {
        bool staged = pair.On == Unit::kDrive || pair.On == Unit::kFolder;
        if (pair.On != unit && !(unit == Unit::kImage && staged)) continue;
        auto found = seen_.find(pair.Name);
        if (found == seen_.end()) continue;
        Figures f = Of(found->second, false);
        Print(out, pair.Name, f);
        if (pair.Phase == kWholePhase) {
          Figures net = Of(found->second, true);
          snprintf(line, sizeof line, "  net of %.0f ms pauses", net.Paused);
          Print(out, line, net);
        }
        if (pair.On == unit && pair.Phase < kWholePhase && !pair.Beneath) {
          sum.Add(f);
          ++parts;
        }
      }
      if (parts == 4) {
        sum.Ratio = sum.Korvo / sum.Bare;
        Print(out, "  the four pairs summed", sum);
      }
    }
    out << "ratio: the median of the paired ratios; the last column: fastest korvo over fastest bare.\n"
           "A phase pair is RunBenchmarks against the four plain loops in turn; net of its pauses it\n"
           "leaves out the time its status lines slept.\n";
  }

 private:
  struct Sample {
    double Korvo, Bare, Ratio, Paused;
  };
  struct Figures {
    size_t Runs = 0;
    double Korvo = 0, Bare = 0, Ratio = 0, KorvoMin = 0, BareMin = 0, Paused = 0;
    void Add(const Figures& f) {
      Runs = f.Runs;
      Korvo += f.Korvo;
      Bare += f.Bare;
      KorvoMin += f.KorvoMin;
      BareMin += f.BareMin;
    }
  };

  void Keep(const Run& r) {
    auto value = [&r](const char* name) {
      auto c = r.counters.find(name);
      return c == r.counters.end() ? 0.0 : static_cast<double>(c->second.value);
    };
    seen_[r.run_name.function_name].push_back(
        {value("korvo_ms"), value("bare_ms"), value("ratio"), value("paused_ms")});
  }

  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  // net: korvo's time less what its status lines slept.
  static Figures Of(const std::vector<Sample>& samples, bool net) {
    std::vector<double> korvo, bare, ratio, paused;
    for (const Sample& s : samples) {
      double k = net ? s.Korvo - s.Paused : s.Korvo;
      korvo.push_back(k);
      bare.push_back(s.Bare);
      ratio.push_back(s.Bare > 0 ? k / s.Bare : 0);
      paused.push_back(s.Paused);
    }
    Figures f;
    f.Runs = samples.size();
    f.Korvo = Median(korvo);
    f.Bare = Median(bare);
    f.Ratio = Median(ratio);
    f.Paused = Median(paused);
    f.KorvoMin = *std::min_element(korvo.begin(), korvo.end());
    f.BareMin = *std::min_element(bare.begin(), bare.end());
    return f;
  }

  // The loop's own cost may be 3 % of what it times; a figure that passes it by both measures
  // is marked.
  static void Print(std::ostream& out, const char* name, const Figures& f) {
    char line[200];
    double fastest = f.BareMin > 0 ? f.KorvoMin / f.BareMin : 0;
    bool over = f.Ratio > 1.03 && fastest > 1.03;
    snprintf(line, sizeof line, "%-23s %5zu %9.3f %9.3f %7.3f %9.3f %9.3f %7.3f%s\n", name, f.Runs, f.Korvo,
             f.Bare, f.Ratio, f.KorvoMin, f.BareMin, fastest, over ? "  over 3 %" : "");
    out << line;
  }

  std::map<std::string, std::vector<Sample>> seen_;
};

// Sets everything up as the benchmarks do, then runs one benchmark once through korvo, or its
// plain loop once ("bare_" + name), or nothing ("none", for the count of the setup alone).
int Probe(const std::string& name) {
  Bench bench;
  std::string why = bench.Make(false);  // strace -f would count the mounter's calls too
  if (!why.empty()) {
    fprintf(stderr, "overhead_bench: %s\n", why.c_str());
    return 1;
  }
  if (name == "none") return 0;
  for (size_t i = 0; i < std::size(kPhases); ++i) {
    const Phase& phase = kPhases[i];
    if (name == std::string("bare_") + phase.Name) {
      TimeBare(bench.bed.MediumFd(), i);
      return 0;
    }
    // Time() starts the generator as the timed runs do, so that the lengths drawn match.
    if (name == phase.Name) {
      bench.image->Time(phase);
      return 0;
    }
    if (name == std::string(phase.Name) + "_drive") {
      bench.drive->Time(phase);
      return 0;
    }
    if (name == std::string(phase.Name) + "_folder") {
      bench.folder->Time(phase);
      return 0;
    }
  }
  fprintf(stderr, "overhead_bench: no benchmark named %s\n", name.c_str());
  return 2;
}

}  // namespace
}  // namespace korvo::linux_pc

// The console's pause is the only nanosleep of the phase: timed here, so that the whole phase
// can be taken net of its status lines' pauses.
extern "C" int nanosleep(const struct timespec* wait, struct timespec* left) noexcept {
  double start = korvo::linux_pc::Seconds();
  int result = static_cast<int>(syscall(SYS_nanosleep, wait, left));
  korvo::linux_pc::slept.Seconds += korvo::linux_pc::Seconds() - start;
  ++korvo::linux_pc::slept.Count;
  return result;
}

int main(int argc, char** argv) {
  const std::string probe = "--probe=";
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], probe.c_str(), probe.size()) == 0)
      return korvo::linux_pc::Probe(argv[i] + probe.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  korvo::linux_pc::Bench bench;
  std::string why = bench.Make(true);
  if (!why.empty()) {
    fprintf(stderr, "overhead_bench: %s\n", why.c_str());
    return 1;
  }
  if (!bench.bed.FuseWhy().empty())
    fprintf(stderr, "overhead_bench: no fuseiso pairs: %s\n", bench.bed.FuseWhy().c_str());
  korvo::linux_pc::Register(bench);
  korvo::linux_pc::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
