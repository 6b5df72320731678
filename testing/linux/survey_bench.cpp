// Linux: what the survey's walk costs against a bare breadth-first walker, in processor time and
// in peak memory. Both walk the same trees on the local file system, warm, each in a process of
// its own (this program run again with --walk, which walks five times and keeps the fastest),
// interleaved, and the medians are compared.
//   korvo_survey_bench [REPETITIONS]
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "state/run_state.h"
#include "survey/survey.h"

namespace korvo::linux_pc {
namespace {

constexpr uint8_t kDrive = 3;  // D:
// Walks in each process; the fastest counts, the others being the ones some other process of
// the machine got in the way of.
constexpr int kWalksEach = 5;

// The walk's own processor time, user and system: what other processes of a busy machine do
// meanwhile stays out of it.
double Seconds() {
  struct timespec t {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Touch(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (size > 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) perror("ftruncate");
  close(fd);
}

// base/NAME/medium holds the tree; base/NAME/proc/self/mountinfo calls it an iso9660 mount.
std::string Stage(const std::string& base, const char* name, int folders, int files_each) {
  std::string at = base + "/" + name;
  std::string medium = at + "/medium";
  std::filesystem::create_directories(medium);
  std::filesystem::create_directories(at + "/proc/self");
  std::filesystem::create_directories(at + "/sys");
  std::filesystem::create_directories(at + "/dev");
  std::ofstream(at + "/proc/self/mountinfo") << "36 25 0:99 / " << medium << " ro,relatime - iso9660 bench ro\n";
  for (int f = 0; f < folders; ++f) {
    // Two levels, so that the walk queues folders as it goes.
    std::string folder = folders == 1 ? medium : medium + "/t" + std::to_string(f % 10) + "/f" + std::to_string(f);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files_each; ++i) Touch(folder + "/e" + std::to_string(i), static_cast<size_t>(i % 97));
  }
  return at;
}

// The walk through korvo's platform and survey, as a run makes it.
int KorvoWalk(const std::string& at) {
  LinuxRoots roots;
  roots.Proc = at + "/proc";
  roots.Sys = at + "/sys";
  roots.Dev = at + "/dev";
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  LinuxPlatform pc(roots, null_fd, null_fd);
  RunState run(pc);
  run.FirstUnit = kDrive;
  run.UnitCount = 1;
  double fastest = 1e9;
  for (int i = 0; i < kWalksEach; ++i) {
    double start = Seconds();
    SurveyMedia(run);
    fastest = std::min(fastest, Seconds() - start);
  }
  printf("%.6f %lld\n", fastest, static_cast<long long>(run.BestSize[kDrive]));
  return 0;
}

// The bare reference: a queue of paths, readdir and one fstatat per entry, the largest file.
long long BareWalkOnce(const std::string& at) {
  std::deque<std::string> queue{at + "/medium"};
  long long best = 0;
  while (!queue.empty()) {
    std::string folder = queue.front();
    queue.pop_front();
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) continue;
    while (const dirent* d = readdir(dir)) {
      if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
      struct stat st;
      if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        queue.push_back(folder + "/" + d->d_name);
      } else if (st.st_size > best) {
        best = st.st_size;
      }
    }
    closedir(dir);
  }
  return best;
}

int BareWalk(const std::string& at) {
  double fastest = 1e9;
  long long best = 0;
  for (int i = 0; i < kWalksEach; ++i) {
    double start = Seconds();
    best = BareWalkOnce(at);
    fastest = std::min(fastest, Seconds() - start);
  }
  printf("%.6f %lld\n", fastest, best);
  return 0;
}

struct Sample {
  double Seconds = 0;
  long PeakKib = 0;
  long long Best = -1;
};

// One walk in a fresh process: its time as it measured it, and its peak resident memory.
Sample Walk(const char* self, const char* how, const std::string& at) {
  Sample s;
  int out[2];
  if (pipe(out) != 0) return s;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    execl(self, self, "--walk", how, at.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char text[128] = {};
  ssize_t n = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (n > 0) sscanf(text, "%lf %lld", &s.Seconds, &s.Best);
  s.PeakKib = usage.ru_maxrss;
  return s;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Compare(const char* self, const char* name, const std::string& at, int reps) {
  Walk(self, "korvo", at);  // warm the caches
  Walk(self, "bare", at);
  std::vector<double> korvo_s, bare_s, ratios;
  std::vector<long> korvo_kib, bare_kib;
  for (int i = 0; i < reps; ++i) {
    Sample k = i % 2 == 0 ? Walk(self, "korvo", at) : Sample();
    Sample b = Walk(self, "bare", at);
    if (i % 2 != 0) k = Walk(self, "korvo", at);
    if (k.Best != b.Best || k.Best < 0) {
      fprintf(stderr, "%s: the walks disagree (largest file %lld against %lld)\n", name, k.Best, b.Best);
      return 1;
    }
    korvo_s.push_back(k.Seconds);
    bare_s.push_back(b.Seconds);
    ratios.push_back(k.Seconds / b.Seconds);
    korvo_kib.push_back(k.PeakKib);
    bare_kib.push_back(b.PeakKib);
  }
  printf("%-28s walk %7.1f ms cpu, bare %7.1f ms, ratio %.3f (pairs %.3f..%.3f); peak memory %.2f MiB, bare %.2f MiB\n",
         name, Median(korvo_s) * 1e3, Median(bare_s) * 1e3, Median(ratios),
         *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
         static_cast<double>(*std::max_element(korvo_kib.begin(), korvo_kib.end())) / 1024,
         static_cast<double>(*std::max_element(bare_kib.begin(), bare_kib.end())) / 1024);
  return 0;
}

int Main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--walk") == 0)
    return strcmp(argv[2], "korvo") == 0 ? KorvoWalk(argv[3]) : BareWalk(argv[3]);
  int reps = argc > 1 ? atoi(argv[1]) : 9;
  if (reps < 1) reps = 1;
  std::string base = (std::filesystem::temp_directory_path() / "korvo-survey-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) return 1;
  int status = 0;
  {
    std::string wide = Stage(base, "wide", 1, 50000);
    std::string tree = Stage(base, "tree", 250, 200);
    status |= Compare(argv[0], "one folder of 50,000 files", wide, reps);
    status |= Compare(argv[0], "250 folders of 200 files", tree, reps);
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return status;
}

}  // namespace
}  // namespace korvo::linux_pc

int main(int argc, char** argv) { return korvo::linux_pc::Main(argc, argv); }
