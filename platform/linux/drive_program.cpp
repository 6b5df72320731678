/*
 * Runs korvo-drive from its arguments to its exit code: it parses the options, creates the JSON
 * file, tests the drives one after the other, then writes the report and the document. Each device
 * gets a DriveEntry, which TestOne fills and which both the report and the document read
 * afterwards. Status lines appear while the tests run, but the report and the document are
 * collected in an FdSink and written at the end. The JSON descriptor is settled first because it
 * decides whether the screen is standard output or standard error.
 */
#include "platform/linux/drive_program.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "drive/format.h"
#include "drive/measure.h"
#include "drive/report.h"
#include "platform/linux/direct_drive.h"
#include "platform/linux/drive_options.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/mmc_queries.h"
#include "run/build_settings.h"
#include "run/run_state.h"

namespace korvo::linux_pc {

namespace {

using drive::DriveEntry;
using drive::DriveState;
using drive::Outcome;

// Collects a document and writes it out whole.
class FdSink final : public drive::Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Put(const char* bytes, uint32_t count) override { pending_.append(bytes, count); }
  // False when the bytes did not all reach the file.
  bool Flush() {
    // write may take only part of the bytes, so done counts what has gone out and the loop sends
    // the rest. A call interrupted by a signal is tried again; any other error, or a write of
    // nothing, gives up. pending_ is emptied only once everything is out.
    size_t done = 0;
    while (done < pending_.size()) {
      ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    pending_.clear();
    return true;
  }

 private:
  int fd_;
  std::string pending_;
};

Text AsText(const std::string& s) { return Text(s.c_str()); }

std::string KernelVersion() {
  struct utsname u {};
  if (uname(&u) != 0) return std::string();
  return std::string(u.sysname) + " " + u.release + " " + u.version;
}

// The group's name from /etc/group: a static program has no name service to ask.
std::string GroupName(gid_t gid) {
  // If the file cannot be opened, text stays empty, the search below finds no line and the caller
  // gets the bare number.
  int fd = open("/etc/group", O_RDONLY | O_CLOEXEC);
  std::string text;
  if (fd >= 0) {
    char chunk[4096];
    ssize_t n;
    while (text.size() < (1u << 20) && (n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    close(fd);
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // The group number stands between the second and third colon. In "cdrom:x:24:" the colons are
    // at 5, 7 and 10, so the number is the 2 characters from 8, "24", and the name is the first 5.
    // A line with fewer than three colons is passed over.
    size_t c1 = line.find(':');
    size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
    size_t c3 = c2 == std::string::npos ? c2 : line.find(':', c2 + 1);
    if (c3 != std::string::npos && line.substr(c2 + 1, c3 - c2 - 1) == std::to_string(gid)) {
      return line.substr(0, c1);
    }
    at = end + 1;
  }
  return "number " + std::to_string(gid);
}

// What a user who may not open the device lacks: a status line's worth, and how to get it.
std::string AccessHint(const struct stat& st, bool whole) {
  // Joining the group helps only if the group may read the device and is not root's own, number 0.
  // whole adds the command to type: the status line goes without it, the entry's note has it.
  if ((st.st_mode & S_IRGRP) != 0 && st.st_gid != 0) {
    std::string group = GroupName(st.st_gid);
    std::string hint = "permission denied: join the " + group + " group";
    if (whole) hint += " (usermod -aG " + group + " USER, then log in again) or run as root";
    return hint;
  }
  return "permission denied: only root may open it";
}

void ShowLine(RunState& run, const drive::Identity& id, const std::string& rest, uint8_t colour) {
  Text t = id.Device;
  t.Append(": ").Append(rest.c_str());
  ShowDone(run, t, colour);
}

std::string Describe(const drive::Identity& id) {
  Text name = drive::DriveName(id);
  return name.Empty() ? "optical drive" : name.CStr();
}

std::string DescribeMedium(const drive::Identity& id) {
  Text t;
  t.Append(id.HasProfile ? drive::KindOfProfile(id.Profile).Name : "unknown medium");
  if (id.HasCapacity) {
    t.Append(", ").AppendNumber(id.Capacity).Append(" sectors (");
    drive::AppendMebibytes(t, id.Capacity);
    t.AppendChar(')');
  }
  return t.CStr();
}

// Keeps the outcome and its reason in the entry for the report and shows the same reason at once.
// It returns nothing, so TestOne can leave with it in a single return statement.
void Refuse(RunState& run, DriveEntry& e, Outcome outcome, const std::string& note, uint8_t colour) {
  e.Result = outcome;
  e.Note = AsText(note);
  ShowLine(run, e.Id, note, colour);
}

drive::TestPlan PlanFor(const DriveOptions& options, const drive::Identity& id) {
  drive::TestPlan plan;
  plan.Device = id.Device;
  plan.Capacity = id.Capacity;
  // With 2048-byte sectors a MiB is 512 of them, so the default of 8 MiB gives zones of 4096
  // sectors.
  plan.ZoneSectors = options.ZoneMib * (1024 * 1024 / drive::kSectorBytes);
  plan.BufferKib = id.HasCapabilities ? id.BufferKib : 0;
  plan.SeekStart = options.SeekStart;
  plan.Family = id.HasProfile ? drive::KindOfProfile(id.Profile).Family : drive::MediumFamily::kUnknown;
  return plan;
}

// Each step needs the one before: a block device, known to sysfs as an optical drive, opened, with
// a disc in it and a usable capacity. The first that fails sets the outcome and returns. Sysfs is
// asked before the open, so a hard disk is turned away unopened and the drive's name is known even
// when the open is denied.
void TestOne(RunState& run, const DriveRoots& roots, const DriveOptions& options, const std::string& path,
             DriveEntry& e) {
  e.Id.Device = AsText(path);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
    return Refuse(run, e, Outcome::kNotADrive, "no such block device", colour::kRed);
  }
  if (!ReadSysfsIdentity(roots, major(st.st_rdev), minor(st.st_rdev), e.Id)) {
    return Refuse(run, e, Outcome::kNotADrive, "not an optical drive the kernel knows", colour::kRed);
  }
  DirectDrive drive;
  int error = drive.Open(path);
  if (error == EACCES || error == EPERM) {
    ShowLine(run, e.Id, Describe(e.Id), colour::kWhite);
    ShowLine(run, e.Id, AccessHint(st, false), colour::kRed);
    e.Result = Outcome::kNoAccess;
    e.Note = AsText(AccessHint(st, true));
    return;
  }
  if (error == ENOMEDIUM) return Refuse(run, e, Outcome::kNoDisc, "no disc: nothing to test", colour::kYellow);
  if (error != 0) return Refuse(run, e, Outcome::kNoAccess, std::string("cannot open: ") + strerror(error), colour::kRed);
  QueryDrive(drive.Descriptor(), e.Id);
  ShowLine(run, e.Id, Describe(e.Id), colour::kWhite);
  e.Id.State = drive.Status();
  // An unknown state is let through, and the capacity check below then decides whether there is
  // anything to test.
  if (e.Id.State != DriveState::kDiscIn && e.Id.State != DriveState::kUnknown) {
    return Refuse(run, e, Outcome::kNoDisc, std::string(drive::StateName(e.Id.State)) + ": nothing to test",
                  colour::kYellow);
  }
  if (!e.Id.HasCapacity || e.Id.SectorBytes != drive::kSectorBytes) {
    return Refuse(run, e, Outcome::kNoDisc, "the drive gives no capacity of 2048-byte sectors: nothing to test",
                  colour::kYellow);
  }
  ShowLine(run, e.Id, DescribeMedium(e.Id), colour::kWhite);
  drive::TestDrive(run, drive, PlanFor(options, e.Id), e.Figures);
  drive::NoteEnding(e);
}

// Works because the exit codes are ordered by weight: the usage text promises the highest that
// applies.
uint8_t Worst(uint8_t a, uint8_t b) { return a > b ? a : b; }

void Say(const std::string& line) { (void)!write(2, line.data(), line.size()); }

// Standard output (1) for no file; -1 when the file cannot be made. Never over a file that is
// already there: a run only writes what it made.
int CreateJson(const DriveOptions& options) {
  if (options.JsonPath.empty()) return 1;
  // O_EXCL makes the check for an existing file and the creation a single step, so no file can
  // slip in between.
  int fd = open(options.JsonPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Say("korvo-drive: cannot create " + options.JsonPath + ": " + strerror(errno) + "\n");
  return fd;
}

// False when the document did not reach its file whole.
bool WriteJson(int fd, const DriveOptions& options, const std::vector<std::unique_ptr<DriveEntry>>& entries,
               uint8_t code) {
  drive::RunFacts facts;
  facts.Version.AppendNumber(kVersionMajor).AppendChar('.').AppendTwoDigits(static_cast<uint16_t>(kVersionMinor));
  facts.Kernel = AsText(KernelVersion());
  // The product fits in 32 bits because ParseDriveOptions stops at 1024 MiB, which is 1073741824
  // bytes.
  facts.ZoneBytes = options.ZoneMib * 1024 * 1024;
  facts.SeekStart = options.SeekStart;
  FdSink file(fd);
  drive::JsonWriter json(file);
  drive::WriteJsonStart(json, facts);
  for (const auto& e : entries) drive::WriteJsonDrive(json, *e);
  drive::WriteJsonEnd(json, code);
  bool whole = json.Finish() && file.Flush();
  // close can report a write error that write itself did not, so its result counts too. Standard
  // output was not opened here and stays open.
  if (fd != 1 && close(fd) != 0) whole = false;
  return whole;
}

void ShowCount(RunState& run, size_t count) {
  if (count == 0) return ShowDone(run, "no optical drive found", colour::kRed);
  Text t("testing ");
  t.AppendNumber(static_cast<uint32_t>(count)).Append(count == 1 ? " drive" : " drives");
  ShowDone(run, t, colour::kWhite);
}

}  // namespace

int RunKorvoDrive(int argc, const char* const* argv, const DriveRoots& roots) {
  DriveOptions options;
  std::string error;
  if (!ParseDriveOptions(argc, argv, options, error)) {
    Say("korvo-drive: " + error + "\nTry 'korvo-drive --help'.\n");
    return drive::exit_code::kUsage;
  }
  if (options.Help) {
    (void)!write(1, kDriveUsage, strlen(kDriveUsage));
    return 0;
  }
  // Created before any drive is touched, so a path that cannot be used ends the run at once and
  // not after long tests. -1 also stands for no document wanted.
  int json_fd = options.Json ? CreateJson(options) : -1;
  if (options.Json && json_fd < 0) return drive::exit_code::kOutput;
  // With the document on standard output, the screen goes to standard error.
  int screen_fd = json_fd == 1 ? 2 : 1;

  // Both are static and so outlive this call's locals; run is built on pc, so pc must come first.
  static LinuxPlatform pc(LinuxRoots{roots.Proc, roots.Sys, roots.Dev}, 0, screen_fd);
  static RunState run(pc);
  pc.StartConsole();
  std::vector<std::string> devices = options.Devices.empty() ? ListOpticalDrives(roots) : options.Devices;
  ShowCount(run, devices.size());
  // With no devices the loop below never runs and this code stands. Otherwise it starts at the
  // lowest result and Worst can only raise it.
  uint8_t code = devices.empty() ? drive::exit_code::kNoDrive : drive::exit_code::kTested;
  std::vector<std::unique_ptr<DriveEntry>> entries;
  for (const std::string& path : devices) {
    entries.push_back(std::make_unique<DriveEntry>());
    TestOne(run, roots, options, path, *entries.back());
    code = Worst(code, drive::ExitCodeOf(entries.back()->Result, entries.back()->Figures.UnreadableCount));
  }

  FdSink screen(screen_fd);
  screen.Put("\n", 1);
  for (const auto& e : entries) drive::WriteReport(screen, *e, drive::kUtf8Glyphs);
  screen.Flush();
  // The document carries the code the drives gave. A failure to write it changes the code only
  // afterwards, so that failure shows in the exit status alone.
  if (json_fd >= 0 && !WriteJson(json_fd, options, entries, code)) {
    ShowDone(run, "the JSON document could not be written whole", colour::kRed);
    code = drive::exit_code::kOutput;
  }
  pc.Exit(code);
  return code;
}

}  // namespace korvo::linux_pc
