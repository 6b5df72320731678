// Linux: what the benchmark phase costs beyond the operations it times. Each benchmark runs
// through the real harness and LinuxPlatform on a staged CD unit, against a plain loop that makes
// the same system calls and takes the same two clock readings per sample. --probe=NAME instead
// runs one benchmark once and nothing else, for counting its system calls under strace.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "platform/linux/linux_platform.h"
#include "platform/random.h"
#include "run/run_state.h"

namespace korvo::linux_pc {
namespace {

constexpr int64_t kFileSize = 70000;
constexpr const char* kFileName = "BENCH.BIN";
constexpr const char* kUnitPath = "D:\\BENCH.BIN";
constexpr uint8_t kDrive = 3;  // D:
// The generator's state before each timed benchmark, so that both loops draw the same lengths.
constexpr uint32_t kStartValue = 4242;
constexpr uint32_t kScratchRenewal = 200;

struct Phase {
  const char* Name;
  void (*Run)(RunState& run);
  uint32_t Total;
};

const Phase kPhases[] = {
    {"raw_read", RawReadBenchmark, 196000},
    {"random_read", RandomReadBenchmark, 133000},
    {"random_access", RandomAccessBenchmark, 999000},
    {"transfer", TransferBenchmark, 6000},
};

double Seconds() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

// A temporary folder holding the medium (a plain folder that a staged mountinfo calls an
// iso9660 mount), two staged machines that see it as D:, and the current folder for the
// scratch files.
class Bed {
 public:
  Bed() = default;
  ~Bed() {
    if (medium_fd_ >= 0) close(medium_fd_);
    if (base_.empty()) return;
    if (chdir("/") != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  Bed(const Bed&) = delete;
  Bed& operator=(const Bed&) = delete;

  // Empty on success, else what went wrong.
  std::string Make() {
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

 private:
  std::string base_;
  int medium_fd_ = -1;
};

// The platform and the run-wide values as the survey leaves them: one CD unit, D:, whose
// benchmark file is BENCH.BIN. The screen goes to /dev/null, as one write per line.
class Machine {
 public:
  explicit Machine(const LinuxRoots& roots)
      : null_(open("/dev/null", O_RDWR | O_CLOEXEC)),
        pc_(std::make_unique<LinuxPlatform>(roots, null_, null_)),
        run_(std::make_unique<RunState>(*pc_)) {
    run_->FirstUnit = kDrive;
    run_->UnitCount = 1;
    run_->BestSize[kDrive] = kFileSize;
    run_->BestPath[kDrive] = kUnitPath;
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
    if (pc_->OpenRecords(kUnitPath, h) != code::kOk) return "the platform cannot open D:\\BENCH.BIN";
    int64_t size = 0;
    pc_->FileSize(h, size);
    pc_->CloseRecords(h);
    if (size != kFileSize) return "the platform sees BENCH.BIN with the wrong size";
    // The first reading of the local time loads the zone; the phases should not pay for that.
    run_->Random.Reseed(*pc_);
    return "";
  }

  // One benchmark over the unit, in seconds, without the pause of its opening status line.
  double Time(const Phase& phase) {
    run_->Random.SetSeed(kStartValue);
    Generator pause = run_->Random;
    double pause_seconds = (8 + pause.Random(8)) / 1000.0;
    double start = Seconds();
    phase.Run(*run_);
    return Seconds() - start - pause_seconds;
  }

  void Run(const Phase& phase) { phase.Run(*run_); }

 private:
  int null_;
  std::unique_ptr<LinuxPlatform> pc_;
  std::unique_ptr<RunState> run_;
};

// --- The plain loops: the system calls straight from here, two clock readings per sample.

struct Bare {
  int MediumFd;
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
  int OpenFile() { return openat(MediumFd, kFileName, O_RDONLY | O_CLOEXEC); }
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

void BareTransfer(Bare& bare, uint32_t total) {
  const char* scratch_name = "korvo-bare";
  const int scratch_flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  int scratch = open(scratch_name, scratch_flags, 0644);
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
    if (i % kScratchRenewal == 0) {
      close(scratch);
      scratch = open(scratch_name, scratch_flags, 0644);
    }
  }
  close(scratch);
  unlink(scratch_name);
}

using BareLoop = void (*)(Bare& bare, uint32_t total);
const BareLoop kBareLoops[] = {BareRawRead, BareRandomRead, BareRandomAccess, BareTransfer};

double TimeBare(int medium_fd, size_t which) {
  Bare bare{medium_fd};
  bare.Draw(8);  // the pause draw of the harness's opening line
  double start = Seconds();
  kBareLoops[which](bare, kPhases[which].Total);
  double spent = Seconds() - start;
  benchmark::DoNotOptimize(bare.Tally);
  benchmark::DoNotOptimize(bare.Moved);
  return spent;
}

// --- Reporting: the medians of korvo's runs over the bare runs.

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    char line[160];
    snprintf(line, sizeof line, "\n%-28s %12s %12s %8s\n", "benchmark (median, ms)", "korvo", "bare", "ratio");
    out << line;
    double korvo_sum = 0;
    double bare_sum = 0;
    int whole = 0;
    for (const Phase& phase : kPhases) {
      std::string stem = std::string("phase/") + phase.Name + "/";
      double bare = Median(stem + "bare");
      for (const char* variant : {"korvo", "korvo_drive"}) {
        double korvo = Median(stem + variant);
        if (korvo <= 0 || bare <= 0) continue;
        snprintf(line, sizeof line, "%-28s %12.3f %12.3f %8.3f%s\n", (stem + variant).c_str(), korvo, bare,
                 korvo / bare, korvo / bare > 1.05 ? "  over 5 %" : "");
        out << line;
        if (std::string(variant) == "korvo") {
          korvo_sum += korvo;
          bare_sum += bare;
          ++whole;
        }
      }
    }
    if (whole == 4) {
      snprintf(line, sizeof line, "%-28s %12.3f %12.3f %8.3f%s\n", "phase (all four)", korvo_sum, bare_sum,
               korvo_sum / bare_sum, korvo_sum / bare_sum > 1.05 ? "  over 5 %" : "");
      out << line;
    }
  }

 private:
  double Median(const std::string& name) {
    auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) return 0;
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> times_;
};

struct Bench {
  Bed bed;
  std::unique_ptr<Machine> image;
  std::unique_ptr<Machine> drive;

  std::string Make() {
    std::string why = bed.Make();
    if (!why.empty()) return why;
    image = std::make_unique<Machine>(bed.Roots("image"));
    drive = std::make_unique<Machine>(bed.Roots("drive"));
    why = image->Check();
    if (!why.empty()) return "image unit: " + why;
    why = drive->Check();
    if (!why.empty()) return "drive unit: " + why;
    return "";
  }
};

void SetPerIteration(benchmark::State& state, uint32_t total) {
  state.counters["per_iteration"] = benchmark::Counter(
      total, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Register(Bench& bench) {
  for (size_t i = 0; i < std::size(kPhases); ++i) {
    const Phase& phase = kPhases[i];
    std::string stem = std::string("phase/") + phase.Name + "/";
    benchmark::RegisterBenchmark((stem + "korvo").c_str(), [&bench, &phase](benchmark::State& state) {
      for (auto _ : state) state.SetIterationTime(bench.image->Time(phase));
      SetPerIteration(state, phase.Total);
    })->UseManualTime()->Unit(benchmark::kMillisecond);
    // Only the transfer opens a file in its loop, where a drive's status is asked.
    if (std::string(phase.Name) == "transfer")
      benchmark::RegisterBenchmark((stem + "korvo_drive").c_str(), [&bench, &phase](benchmark::State& state) {
        for (auto _ : state) state.SetIterationTime(bench.drive->Time(phase));
        SetPerIteration(state, phase.Total);
      })->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((stem + "bare").c_str(), [&bench, i](benchmark::State& state) {
      for (auto _ : state) state.SetIterationTime(TimeBare(bench.bed.MediumFd(), i));
      SetPerIteration(state, kPhases[i].Total);
    })->UseManualTime()->Unit(benchmark::kMillisecond);
  }
}

// Sets everything up as the benchmarks do, then runs one benchmark once (or none, for the
// count of the setup alone).
int Probe(const std::string& name) {
  Bench bench;
  std::string why = bench.Make();
  if (!why.empty()) {
    fprintf(stderr, "overhead_bench: %s\n", why.c_str());
    return 1;
  }
  if (name == "none") return 0;
  for (const Phase& phase : kPhases) {
    if (name == phase.Name) {
      bench.image->Run(phase);
      return 0;
    }
    if (name == std::string(phase.Name) + "_drive") {
      bench.drive->Run(phase);
      return 0;
    }
  }
  fprintf(stderr, "overhead_bench: no benchmark named %s\n", name.c_str());
  return 2;
}

}  // namespace
}  // namespace korvo::linux_pc

int main(int argc, char** argv) {
  const std::string probe = "--probe=";
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], probe.c_str(), probe.size()) == 0) return korvo::linux_pc::Probe(argv[i] + probe.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  korvo::linux_pc::Bench bench;
  std::string why = bench.Make();
  if (!why.empty()) {
    fprintf(stderr, "overhead_bench: %s\n", why.c_str());
    return 1;
  }
  korvo::linux_pc::Register(bench);
  korvo::linux_pc::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
