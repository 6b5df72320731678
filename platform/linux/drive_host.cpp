/*
 * Gives a drive test its footing on Linux: it finds and opens the drive, shows the screen and
 * status lines, writes the output files, loads saved documents, and keeps an image with its map on
 * disk. Control passes from OpenDrive, which hands out a port into drive_, to the outputs, where
 * CreateOutput must come before CloseOutput or DiscardOutput. OpenImage likewise comes before
 * WriteImage and SyncImage, and BeginMap before FinishMap. Files still being written are listed in
 * g_unfinished, which the break handler reads, so each path that finishes or drops such a file
 * must clear its entry.
 */
#include "platform/linux/drive_host.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <new>

#include "base/utf8.h"
#include "platform/document_name.h"
#include "platform/linux/mmc_queries.h"

namespace korvo::linux_pc {

namespace {

using drive::Opening;

// Goes through c_str(), so a zero byte inside s ends the result there.
Text AsText(const std::string& s) { return Text(s.c_str()); }

// The group's name from /etc/group: a static program has no name service to ask.
std::string GroupName(gid_t gid) {
  // A file that cannot be opened leaves text empty, so the search finds nothing and the caller
  // gets the fallback, such as "number 24".
  int fd = open("/etc/group", O_RDONLY | O_CLOEXEC);
  std::string text;
  if (fd >= 0) {
    char chunk[4096];
    // Reading stops at the end, at an error or once 1 MiB is held; whatever came in before that is
    // still searched.
    ssize_t n;
    while (text.size() < (1u << 20) && (n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    close(fd);
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // The number is the third field: "cdrom:x:24:" has its colons at 5, 7 and 10, so two
    // characters from 8 give "24". A missing colon carries npos on to c3, and the line is passed
    // over.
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

// The outputs' files while they are not whole, and a new map's before it is renamed into
// place, for a second interrupt to remove on its way out.
char g_unfinished[drive::kOutputs + 1][4096] = {};
// The outputs take the entries below this one, indexed by their drive::Output value.
constexpr uint8_t kNewMap = drive::kOutputs;

// Runs as a signal handler, hence plain arrays and unlink, which is async-signal-safe. An empty
// first byte marks an entry with nothing to remove.
void RemoveUnfinished(int) {
  for (const char* name : g_unfinished) {
    if (name[0] != '\0') unlink(name);
  }
}

// A saved document larger than this is none of korvo-drive's: 32 drives of 256 samples come to
// about 2 MiB.
constexpr off_t kLargestLoaded = 64 * 1024 * 1024;

const char* OutputName(drive::Output which) {
  return which == drive::Output::kDocument ? "the JSON document" : "the picture";
}

// The highest number CreateOutput tries after the plain name, so one output has at most 1000
// candidate names.
constexpr uint16_t kMostNumbered = 999;

// What a user who may not open the device lacks: a status line's worth, and how to get it.
std::string AccessHint(const struct stat& st, bool whole) {
  // Joining a group helps only if the group may read the device. A node with mode 0660 and group
  // cdrom gives the "join" hint; mode 0600, or group 0, falls through to the root one.
  if ((st.st_mode & S_IRGRP) != 0 && st.st_gid != 0) {
    std::string group = GroupName(st.st_gid);
    std::string hint = "permission denied: join the " + group + " group";
    if (whole) hint += " (usermod -aG " + group + " USER, then log in again) or run as root";
    return hint;
  }
  return "permission denied: only root may open it";
}

// What a name that is not a block device names.
const char* KindOfFile(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

// Why a name could not be looked at: not there, no way to it, or what the system says.
Opening Unreached(int error, Text& note) {
  // ENOTDIR means that an earlier part of the path is no folder, so nothing can exist under that
  // name either.
  if (error == ENOENT || error == ENOTDIR) {
    note = "no such file";
    return Opening::kNotADrive;
  }
  if (error == EACCES) {
    note = "permission denied: a folder on its path may not be searched";
    return Opening::kFailed;
  }
  note = AsText(std::string("cannot look at it: ") + strerror(error));
  return Opening::kFailed;
}

}  // namespace

namespace {

// Collects bytes into a string.
class StringSink final : public Sink {
 public:
  explicit StringSink(std::string& s) : s_(s) {}
  void Put(const char* bytes, uint32_t count) override { s_.append(bytes, count); }

 private:
  // Held by reference: the string must outlive the sink.
  std::string& s_;
};

// Builds a string of its own, so a caller may assign the result over the bytes it passed, as Flush
// does.
std::string WellFormed(const std::string& bytes) {
  std::string shown;
  StringSink sink(shown);
  PutWellFormed(sink, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return shown;
}

}  // namespace

// Writes everything pending, going on after partial writes and interrupts. Pending bytes are
// dropped on failure as well as on success, with the cause kept in error_.
bool FdSink::Flush() {
  // Must come before the loop, whose bounds are those of the rewritten bytes.
  if (shown_) pending_ = WellFormed(pending_);
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full device is reported in its place.
      error_ = n < 0 ? errno : ENOSPC;
      pending_.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
  return true;
}

// The block stays owned by blocks_, so the caller must not free it. Whole 64-bit words keep it
// aligned for 8-byte values: 20 bytes become 3 words, that is 24 bytes. The contents are not
// initialised, and a failed allocation gives null.
void* HeapRanges::Lend(uint32_t bytes) {
  std::unique_ptr<uint64_t[]> block(new (std::nothrow) uint64_t[(bytes + 7) / 8]);
  if (block == nullptr) return nullptr;
  blocks_.push_back(std::move(block));
  return blocks_.back().get();
}

LinuxDriveHost::~LinuxDriveHost() {
  if (image_ >= 0) close(image_);
}

// Built on first use, which is why Interruption and Exit test screen_ for null instead of calling
// this.
Console& LinuxDriveHost::Screen() {
  if (screen_ == nullptr) {
    // The status lines on standard error with every diagnostic, the report alone on standard
    // output; on a terminal both show as one screen.
    screen_ = std::make_unique<LinuxScreen>(0, 2);
    screen_->LeaveBreaksToCaller(RemoveUnfinished);
    screen_->StartConsole();
  }
  return *screen_;
}

bool LinuxDriveHost::ScreenRewrites() {
  // Called for its effect: screen_ must exist before the next line uses it.
  Screen();
  return screen_->Terminal();
}

// Gives 0 and leaves what alone while no break is pending; otherwise gives the exit code for the
// signal.
uint8_t LinuxDriveHost::Interruption(Text& what) {
  int signal_number = screen_ == nullptr ? 0 : screen_->PendingBreak();
  if (signal_number == 0) return 0;
  what = signal_number == SIGINT ? "Ctrl-C" : signal_number == SIGHUP ? "SIGHUP" : "SIGTERM";
  // The chain above calls every other signal SIGTERM, so this puts the right words in: signal 3
  // becomes "signal 3".
  if (signal_number != SIGINT && signal_number != SIGHUP && signal_number != SIGTERM) {
    what = "signal ";
    what.AppendNumber(static_cast<uint32_t>(signal_number));
  }
  return LinuxConsole::BreakExitCode(signal_number);
}

void LinuxDriveHost::Say(const Text& line) {
  // The line and its end go out in a single write. Its result is dropped, as standard error is
  // itself the place for complaints.
  std::string bytes = WellFormed(std::string(line.Data(), line.Length()));
  bytes += '\n';
  (void)!write(2, bytes.data(), bytes.size());
}

// The list is taken once and kept, so an index means the same drive on every call. False past its
// end lets a caller count up from 0 until it stops.
bool LinuxDriveHost::DeviceName(uint8_t index, Text& name) {
  if (!listed_) {
    drives_ = ListOpticalDrives(roots_);
    listed_ = true;
  }
  if (index >= drives_.size()) return false;
  name = AsText(drives_[index]);
  return true;
}

// A missing name still counts when it lies under /dev/: "/dev/sr9" without such a node is true,
// and OpenDrive can then say that there is no such file. A missing "sr9" is false.
bool LinuxDriveHost::NamesDrive(const char* word) {
  struct stat st {};
  if (stat(word, &st) == 0) return S_ISBLK(st.st_mode);
  return errno == ENOENT && strncmp(word, "/dev/", 5) == 0;
}

Opening LinuxDriveHost::OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                                  Text& hint) {
  // Closes the drive opened before, so a port handed out earlier is no longer valid from here on.
  drive_.reset();
  id.Device = name;
  id.Shown = id.Device;
  struct stat st {};
  if (stat(name, &st) != 0) return Unreached(errno, note);
  if (!S_ISBLK(st.st_mode)) {
    note = AsText(std::string(KindOfFile(st.st_mode)) + ", not a block device");
    return Opening::kNotADrive;
  }
  // Asked before the device is opened, so that a hard disk, say, is turned away without being
  // touched.
  if (!ReadSysfsIdentity(roots_, major(st.st_rdev), minor(st.st_rdev), id)) {
    note = "a block device, but no optical drive";
    return Opening::kNotADrive;
  }
  // Major and minor in one number, the minor in the low 20 bits: 11:1 gives 11534337.
  id.Unit = (major(st.st_rdev) << 20) | minor(st.st_rdev);
  drive_ = std::make_unique<DirectDrive>();
  int error = drive_->Open(name);
  if (error == EACCES || error == EPERM) {
    note = AsText(AccessHint(st, false));
    hint = AsText(AccessHint(st, true));
    return Opening::kNoAccess;
  }
  // The drive answered but holds no disc. As on the other early returns, port is left unset.
  if (error == ENOMEDIUM) return Opening::kNoDisc;
  if (error != 0) {
    note = AsText(std::string("cannot open: ") + strerror(error));
    return Opening::kFailed;
  }
  QueryDrive(drive_->Descriptor(), id);
  id.State = drive_->Status();
  // Last, because it needs the capacity QueryDrive found and takes the media changes up to now as
  // seen. A capacity of 0 switches off the size comparison in DirectDrive::Changed.
  drive_->Settle(id.HasCapacity ? id.Capacity : 0);
  port = drive_.get();
  return Opening::kOpen;
}

// made tells whether the name is this run's own file, which may be deleted later. It is also true
// when the creating open fails, so it counts only with a valid descriptor.
int LinuxDriveHost::OpenOutputFile(const std::string& path, bool& made) {
  struct stat st {};
  made = false;
  if (stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    // A stream takes what it is given and holds no file to write over: /dev/stdout, a pipe.
    return open(path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  // O_EXCL makes the check and the creation one step: a name already taken fails with EEXIST,
  // which CreateOutput answers with the next number.
  made = true;
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// Never over a file that is already there: a run only writes what it made.
Sink* LinuxDriveHost::CreateOutput(drive::Output which, const char* path, Text& made, Text& reason) {
  uint8_t slot = static_cast<uint8_t>(which);
  if (path == nullptr) {
    // With the document on standard output, the screen goes to standard error.
    report_.MoveTo(2);
    // No path is recorded for standard output, so nothing is unlinked later, and descriptor 1 is
    // left open by CloseOutput and DiscardOutput.
    outputs_[slot] = std::make_unique<FdSink>(1);
    return outputs_[slot].get();
  }
  struct stat st {};
  if (stat(path, &st) == 0 && (S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode))) {
    reason = AsText(std::string("cannot write ") + OutputName(which) + " to " + path +
                    (S_ISBLK(st.st_mode) ? ": a block device" : ": a folder"));
    return nullptr;
  }
  std::string name = path;
  bool created = false;
  int fd = OpenOutputFile(name, created);
  // Only a taken name leads to the next number; any other error, such as a folder without write
  // permission, ends the search at once. Each number is applied to the path as given, not to the
  // name tried before.
  for (uint16_t n = 1; fd < 0 && errno == EEXIST && n <= kMostNumbered; ++n) {
    name = NumberedName(path, n, 0).CStr();
    fd = OpenOutputFile(name, created);
  }
  if (fd < 0) {
    reason = AsText(std::string("cannot create ") + name + ": " + strerror(errno));
    return nullptr;
  }
  // The name really used, which may be a numbered one rather than path.
  made = AsText(name);
  // Streams are left out: with no path recorded, neither the closing methods nor the break handler
  // will unlink a pipe or device.
  if (created) {
    output_paths_[slot] = name;
    snprintf(g_unfinished[slot], sizeof g_unfinished[slot], "%s", name.c_str());
  }
  outputs_[slot] = std::make_unique<FdSink>(fd);
  return outputs_[slot].get();
}

drive::Delivery LinuxDriveHost::CloseOutput(drive::Output which, Text& reason) {
  uint8_t slot = static_cast<uint8_t>(which);
  FdSink& out = *outputs_[slot];
  bool whole = out.Flush();
  int error = out.Error();
  // A failed close can be the first news of a lost write, so it counts too, but an earlier write
  // error is kept as the reason.
  if (out.Descriptor() != 1 && close(out.Descriptor()) != 0 && whole) {
    whole = false;
    error = errno;
  }
  g_unfinished[slot][0] = '\0';
  if (whole) return drive::Delivery::kWhole;
  reason = strerror(error);
  // What went into a stream cannot be taken back, whereas a file of this run's own is removed
  // rather than left cut short.
  if (output_paths_[slot].empty()) return drive::Delivery::kBroken;
  unlink(output_paths_[slot].c_str());
  return drive::Delivery::kRemoved;
}

// Skips the Flush that CloseOutput does, since the file is deleted anyway; a stream keeps what has
// already reached it.
void LinuxDriveHost::DiscardOutput(drive::Output which) {
  uint8_t slot = static_cast<uint8_t>(which);
  if (outputs_[slot]->Descriptor() != 1) close(outputs_[slot]->Descriptor());
  if (!output_paths_[slot].empty()) unlink(output_paths_[slot].c_str());
  g_unfinished[slot][0] = '\0';
}

// On success bytes points into loaded_, so it holds until the next call. On failure bytes and
// length are left as they were.
bool LinuxDriveHost::LoadFile(const char* path, const char*& bytes, uint32_t& length, Text& reason) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  std::string why;
  if (fd < 0 || fstat(fd, &st) != 0) {
    why = strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "a folder";
  } else if (S_ISREG(st.st_mode) && st.st_size > kLargestLoaded) {
    why = "larger than 64 MiB";
  }
  // An empty why means that all is well so far; any reason found above skips the loop, and one
  // found inside ends it.
  loaded_.clear();
  char block[65536];
  while (why.empty()) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) why = strerror(errno);
    if (got <= 0) break;
    loaded_.append(block, static_cast<size_t>(got));
    // The size check above covers regular files as they were when opened; this one catches pipes
    // and files that grow meanwhile. It also keeps the length well within 32 bits.
    if (loaded_.size() > static_cast<size_t>(kLargestLoaded)) why = "larger than 64 MiB";
  }
  if (fd >= 0) close(fd);
  if (!why.empty()) {
    reason = AsText(std::string("cannot read ") + path + ": " + why);
    return false;
  }
  bytes = loaded_.data();
  length = static_cast<uint32_t>(loaded_.size());
  return true;
}

Text LinuxDriveHost::SystemName() {
  struct utsname u {};
  if (uname(&u) != 0) return Text();
  return AsText(std::string(u.sysname) + " " + u.release + " " + u.version);
}

void LinuxDriveHost::Exit(uint8_t code) {
  if (screen_ != nullptr) screen_->Exit(code);
  exit(code);
}

}  // namespace korvo::linux_pc

namespace korvo::linux_pc {

namespace {

Text SystemWords(const std::string& what, const std::string& path, int error) {
  return AsText(what + " " + path + ": " + strerror(error));
}

// The folder of path, for its entries to reach the disk after a rename.
std::string FolderOf(const std::string& path) {
  // "map" gives ".", "/map" gives "/", and "a/b/map" gives "a/b".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// A missing file is no failure: the result is true with absent set and length 0. Any other error
// from stat gives false and a reason.
bool LinuxDriveHost::FileLength(const char* path, uint64_t& length, bool& absent, Text& reason) {
  struct stat st {};
  absent = false;
  length = 0;
  if (stat(path, &st) != 0) {
    absent = errno == ENOENT;
    if (!absent) reason = SystemWords("cannot read", path, errno);
    return absent;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = AsText(std::string(path) + " is no regular file");
    return false;
  }
  length = static_cast<uint64_t>(st.st_size);
  return true;
}

bool LinuxDriveHost::OpenImage(const char* path, uint64_t length, Text& reason) {
  if (image_ >= 0) close(image_);
  image_path_ = path;
  // Without O_TRUNC, so an image from an earlier run keeps its contents.
  image_ = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (image_ < 0) {
    reason = SystemWords("cannot write", path, errno);
    return false;
  }
  struct stat st {};
  // Looks at the file just opened rather than at the name, which could lead elsewhere by now.
  if (fstat(image_, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = AsText(std::string(path) + " is no regular file");
    close(image_);
    image_ = -1;
    return false;
  }
  // Grows a shorter file to length, the added part reading as zeros; a longer one is not cut.
  if (static_cast<uint64_t>(st.st_size) < length && ftruncate(image_, static_cast<off_t>(length)) != 0) {
    reason = SystemWords("cannot write", path, errno);
    return false;
  }
  return true;
}

// Needs an image opened by OpenImage. Each pwrite carries its own position: if 60 of 100 bytes at
// 4096 are taken, the next asks for 40 at 4156. On failure a first part may already be written.
bool LinuxDriveHost::WriteImage(uint64_t offset, const uint8_t* bytes, uint32_t length, Text& reason) {
  uint32_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(image_, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = SystemWords("cannot write", image_path_, n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<uint32_t>(n);
  }
  return true;
}

// Success in WriteImage means that the kernel has the bytes; this waits until they have reached
// the device.
bool LinuxDriveHost::SyncImage(Text& reason) {
  if (fdatasync(image_) == 0) return true;
  reason = SystemWords("cannot write", image_path_, errno);
  return false;
}

Sink* LinuxDriveHost::BeginMap(const char* path, Text& reason) {
  map_path_ = path;
  // Beside the map itself, because rename works only within one file system. mkstemp puts the real
  // characters over the X's in name.
  std::string name = map_path_ + ".XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) {
    reason = SystemWords("cannot write a map beside", path, errno);
    return nullptr;
  }
  // mkstemp makes the file 0600, while the map should have the usual permissions. The mask can be
  // read only by setting it, hence the second call to restore it; a mask of 022 gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  map_new_ = name;
  snprintf(g_unfinished[kNewMap], sizeof g_unfinished[kNewMap], "%s", name.c_str());
  map_ = std::make_unique<FdSink>(fd);
  return map_.get();
}

// The new map is flushed, synced and closed before the rename, and the rename is skipped after any
// error, so the old map stays in place unless the new one is whole. The first error is the one
// reported.
bool LinuxDriveHost::FinishMap(Text& reason) {
  int fd = map_->Descriptor();
  bool whole = map_->Flush();
  int error = whole ? 0 : map_->Error();
  if (whole && fdatasync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(map_new_.c_str(), map_path_.c_str()) != 0) error = errno;
  map_.reset();
  if (error != 0) {
    unlink(map_new_.c_str());
    g_unfinished[kNewMap][0] = '\0';
    reason = SystemWords("cannot write", map_path_, error);
    return false;
  }
  g_unfinished[kNewMap][0] = '\0';
  // Syncing the folder makes the rename itself last through a power cut. A failure here is passed
  // over, since the new map already stands under its name.
  int folder = open(FolderOf(map_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

}  // namespace korvo::linux_pc
