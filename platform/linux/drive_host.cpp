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

#include "platform/document_name.h"
#include "platform/linux/mmc_queries.h"

namespace korvo::linux_pc {

namespace {

using drive::Opening;

Text AsText(const std::string& s) { return Text(s.c_str()); }

// The group's name from /etc/group: a static program has no name service to ask.
std::string GroupName(gid_t gid) {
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

// The document's file while it is not whole, for a second interrupt to remove on its way out.
char g_unfinished[4096] = {};

void RemoveUnfinished(int) {
  if (g_unfinished[0] != '\0') unlink(g_unfinished);
}

constexpr uint16_t kMostNumbered = 999;

// What a user who may not open the device lacks: a status line's worth, and how to get it.
std::string AccessHint(const struct stat& st, bool whole) {
  if ((st.st_mode & S_IRGRP) != 0 && st.st_gid != 0) {
    std::string group = GroupName(st.st_gid);
    std::string hint = "permission denied: join the " + group + " group";
    if (whole) hint += " (usermod -aG " + group + " USER, then log in again) or run as root";
    return hint;
  }
  return "permission denied: only root may open it";
}

}  // namespace

bool FdSink::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      pending_.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
  return true;
}

LinuxDriveHost::~LinuxDriveHost() = default;

Console& LinuxDriveHost::Screen() {
  if (screen_ == nullptr) {
    screen_ = std::make_unique<LinuxPlatform>(LinuxRoots{roots_.Proc, roots_.Sys, roots_.Dev}, 0,
                                              report_.Descriptor());
    screen_->LeaveBreaksToCaller(RemoveUnfinished);
    screen_->StartConsole();
  }
  return *screen_;
}

bool LinuxDriveHost::ScreenRewrites() {
  Screen();
  return screen_->Terminal();
}

uint8_t LinuxDriveHost::Interruption(Text& what) {
  int signal_number = screen_ == nullptr ? 0 : screen_->PendingBreak();
  if (signal_number == 0) return 0;
  what = signal_number == SIGINT ? "Ctrl-C" : signal_number == SIGHUP ? "SIGHUP" : "SIGTERM";
  if (signal_number != SIGINT && signal_number != SIGHUP && signal_number != SIGTERM) {
    what = "signal ";
    what.AppendNumber(static_cast<uint32_t>(signal_number));
  }
  return LinuxConsole::BreakExitCode(signal_number);
}

void LinuxDriveHost::Say(const Text& line) {
  std::string bytes(line.Data(), line.Length());
  bytes += '\n';
  (void)!write(2, bytes.data(), bytes.size());
}

bool LinuxDriveHost::DriveName(uint8_t index, Text& name) {
  if (!listed_) {
    drives_ = ListOpticalDrives(roots_);
    listed_ = true;
  }
  if (index >= drives_.size()) return false;
  name = AsText(drives_[index]);
  return true;
}

bool LinuxDriveHost::NamesDrive(const char* word) {
  struct stat st {};
  if (stat(word, &st) == 0) return S_ISBLK(st.st_mode);
  return errno == ENOENT && strncmp(word, "/dev/", 5) == 0;
}

Opening LinuxDriveHost::OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                                  Text& hint) {
  drive_.reset();
  id.Device = name;
  id.Shown = id.Device;
  struct stat st {};
  if (stat(name, &st) != 0 || !S_ISBLK(st.st_mode)) {
    note = "no such block device";
    return Opening::kNotADrive;
  }
  if (!ReadSysfsIdentity(roots_, major(st.st_rdev), minor(st.st_rdev), id)) {
    note = "not an optical drive the kernel knows";
    return Opening::kNotADrive;
  }
  id.Unit = (major(st.st_rdev) << 20) | minor(st.st_rdev);
  drive_ = std::make_unique<DirectDrive>();
  int error = drive_->Open(name);
  if (error == EACCES || error == EPERM) {
    note = AsText(AccessHint(st, false));
    hint = AsText(AccessHint(st, true));
    return Opening::kNoAccess;
  }
  if (error == ENOMEDIUM) return Opening::kNoDisc;
  if (error != 0) {
    note = AsText(std::string("cannot open: ") + strerror(error));
    return Opening::kFailed;
  }
  QueryDrive(drive_->Descriptor(), id);
  id.State = drive_->Status();
  port = drive_.get();
  return Opening::kOpen;
}

int LinuxDriveHost::OpenDocument(const std::string& path, bool& made) {
  struct stat st {};
  made = false;
  if (stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    // A stream takes what it is given and holds no file to write over: /dev/stdout, a pipe.
    return open(path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  made = true;
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// Never over a file that is already there: a run only writes what it made.
Sink* LinuxDriveHost::CreateDocument(const char* path, Text& made, Text& reason) {
  if (path == nullptr) {
    // With the document on standard output, the screen goes to standard error.
    report_.MoveTo(2);
    document_ = std::make_unique<FdSink>(1);
    return document_.get();
  }
  struct stat st {};
  if (stat(path, &st) == 0 && (S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode))) {
    reason = AsText(std::string("cannot write the JSON document to ") + path +
                    (S_ISBLK(st.st_mode) ? ": a block device" : ": a folder"));
    return nullptr;
  }
  std::string name = path;
  bool created = false;
  int fd = OpenDocument(name, created);
  for (uint16_t n = 1; fd < 0 && errno == EEXIST && n <= kMostNumbered; ++n) {
    name = NumberedName(path, n, 0).CStr();
    fd = OpenDocument(name, created);
  }
  if (fd < 0) {
    reason = AsText(std::string("cannot create ") + name + ": " + strerror(errno));
    return nullptr;
  }
  made = AsText(name);
  if (created) {
    document_path_ = name;
    snprintf(g_unfinished, sizeof g_unfinished, "%s", name.c_str());
  }
  document_ = std::make_unique<FdSink>(fd);
  return document_.get();
}

drive::Closing LinuxDriveHost::CloseDocument(Text& reason) {
  bool whole = document_->Flush();
  int error = document_->Error();
  if (document_->Descriptor() != 1 && close(document_->Descriptor()) != 0 && whole) {
    whole = false;
    error = errno;
  }
  g_unfinished[0] = '\0';
  if (whole) return drive::Closing::kWhole;
  reason = strerror(error);
  if (document_path_.empty()) return drive::Closing::kBroken;
  unlink(document_path_.c_str());
  return drive::Closing::kRemoved;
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
