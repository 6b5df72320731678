/*
 * Identifies an optical drive from small text files, without opening the device. ReadSysfsIdentity
 * goes from the device number to its sysfs folder, makes sure it is an optical drive, then fills
 * in the names from there and the label from udev's record. A file that cannot be read counts as
 * empty: that fails the two checks but merely leaves a name or label blank. All paths start from
 * DriveRoots, so another file tree can take the system's place.
 */
#include "platform/linux/drive_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/units.h"

namespace korvo::linux_pc {

namespace {

// Tested before each read, so a text can pass it by less than one 4096-byte chunk.
constexpr size_t kMaxRecord = 64 * 1024;

std::string ReadSmall(const std::string& path) {
  std::string text;
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the check for a regular
  // file then leaves such a thing unread.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char chunk[4096];
    while (text.size() < kMaxRecord) {
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
  }
  close(fd);
  return text;
}

std::string Trimmed(std::string s) {
  size_t end = s.find_last_not_of(" \t\r\n");
  s.resize(end == std::string::npos ? 0 : end + 1);
  size_t start = s.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : s.substr(start);
}

void SetText(Text& t, const std::string& s) {
  t.Clear();
  t.Append(s.c_str());
}

}  // namespace

std::vector<std::string> ListOpticalDrives(const DriveRoots& roots) {
  UnitTable units(roots.Proc, roots.Sys, roots.Dev);
  std::vector<std::string> out;
  for (const LinuxUnit& unit : units.Units()) {
    if (!unit.Device.empty()) out.push_back(unit.Device);
  }
  return out;
}

std::string UdevProperty(const std::string& record, const std::string& key) {
  // The closing = makes the key match whole: ID_FS_LABEL does not pick up a line for
  // ID_FS_LABEL_ENC. The prefix is compared only at the start of a line, and the first match wins.
  std::string prefix = "E:" + key + "=";
  size_t at = 0;
  while (at < record.size()) {
    size_t end = record.find('\n', at);
    if (end == std::string::npos) end = record.size();
    if (record.compare(at, prefix.size(), prefix) == 0) {
      return record.substr(at + prefix.size(), end - at - prefix.size());
    }
    at = end + 1;
  }
  return std::string();
}

bool ReadSysfsIdentity(const DriveRoots& roots, unsigned major, unsigned minor, drive::Identity& id) {
  // Device 11:0 is looked up as dev/block/11:0 under the sysfs root and as b11:0 among udev's
  // records, b standing for a block device.
  std::string dev = std::to_string(major) + ":" + std::to_string(minor);
  std::string base = roots.Sys + "/dev/block/" + dev;
  if (Trimmed(ReadSmall(base + "/dev")) != dev) return false;
  // SCSI peripheral type 5: a CD or DVD drive. A disk must never be taken for one.
  if (Trimmed(ReadSmall(base + "/device/type")) != "5") return false;
  SetText(id.Vendor, Trimmed(ReadSmall(base + "/device/vendor")));
  SetText(id.Model, Trimmed(ReadSmall(base + "/device/model")));
  SetText(id.Revision, Trimmed(ReadSmall(base + "/device/rev")));
  std::string record = ReadSmall(roots.Udev + "/b" + dev);
  SetText(id.Label, UdevProperty(record, "ID_FS_LABEL"));
  return true;
}

}  // namespace korvo::linux_pc
