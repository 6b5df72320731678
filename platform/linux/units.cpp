/*
 * Builds the list of CD units from what the kernel tells in text files and from the device folder.
 * Discover merges the drive names of the kernel's CD-ROM table with those in sysfs, sorts them,
 * and pairs each with the mounts that sit on it. Mounts left over that hold a disc file system
 * then become image units, with the drive numbers that remain. The search runs at the first call
 * of Units, Find or Version, and its result is kept, so a disc mounted later does not show up.
 */
#include "platform/linux/units.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/cdrom_info.h"
#include "platform/linux/mountinfo.h"

namespace korvo::linux_pc {

namespace {

constexpr size_t kMaxInfoSize = 64 * 1024;
constexpr size_t kMaxMountInfoSize = 4 * 1024 * 1024;
constexpr size_t kMaxPathSize = 4096;
constexpr size_t kMaxSysEntries = 4096;

// Without a CD-ROM driver in the kernel there is no Id line; 2.23 is what DOSBox reports.
constexpr DriverVersion kFallbackVersion{2, 23};

// Reads at most limit bytes; an empty result for a missing or unreadable file.
std::string ReadSmallFile(const std::string& path, size_t limit) {
  std::string text;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check below then
  // leaves it unread.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode))) {
    char chunk[4096];
    // Files under /proc report a size of 0, so the loop reads until end of file or limit instead
    // of trusting st_size.
    while (text.size() < limit) {
      ssize_t n = read(fd, chunk, std::min(sizeof(chunk), limit - text.size()));
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
  }
  close(fd);
  return text;
}

std::string FirstLine(std::string text) {
  size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The length cap keeps a passing number within 32 bits (999999999 at most). The empty test is
// needed because all_of holds for an empty range.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Drive {
  std::string Name;
  bool HasNumber = false;
  uint32_t Major = 0;
  uint32_t Minor = 0;
};

// sysfs also lists the srN drives, for a /proc without sys/dev/cdrom.
void AddSysDrives(const std::string& sys, std::vector<std::string>& names) {
  DIR* dir = opendir((sys + "/block").c_str());
  if (dir == nullptr) return;
  size_t seen = 0;
  while (struct dirent* e = readdir(dir)) {
    if (++seen > kMaxSysEntries) break;
    std::string name = e->d_name;
    // "sr0" passes; "sr", "sda" and "sr0x" do not. The search in names keeps a drive that both
    // lists know from becoming two units.
    if (name.size() > 2 && name.size() <= 16 && name.compare(0, 2, "sr") == 0 && AllDigits(name.substr(2)) &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  closedir(dir);
}

bool ReadDeviceNumber(const std::string& path, uint32_t& major, uint32_t& minor) {
  return ParseDeviceNumber(FirstLine(ReadSmallFile(path, 64)), major, minor);
}

bool IsDiscType(const std::string& type) {
  return type == "iso9660" || type == "udf" || type == "fuse.fuseiso";
}

// Either sign is enough: the source text, or the device number when the source goes by another
// path. Major 0 never matches, since the kernel gives it to file systems without a block device of
// their own.
bool OnDrive(const MountEntry& m, const Drive& d, const std::string& dev) {
  if (m.Source == dev + "/" + d.Name) return true;
  return d.HasNumber && d.Major != 0 && m.Major == d.Major && m.Minor == d.Minor;
}

// The loop device's name behind a mount: its source "/dev/loopN", or major 7.
std::string LoopName(const MountEntry& m) {
  size_t slash = m.Source.rfind('/');
  std::string base = slash == std::string::npos ? m.Source : m.Source.substr(slash + 1);
  // "/dev/loop7" gives "loop7"; "loop0p1" fails the digit test and is left to the device number.
  if (base.size() > 4 && base.compare(0, 4, "loop") == 0 && AllDigits(base.substr(4))) return base;
  if (m.Major == 7) return "loop" + std::to_string(m.Minor);
  return "";
}

// The loop device's backing file wins; without one, the mount's own source serves if it is a file
// or block device. Empty when neither can be had.
std::string ImageSource(const MountEntry& m, const std::string& sys) {
  std::string loop = LoopName(m);
  if (!loop.empty()) {
    std::string backing = FirstLine(ReadSmallFile(sys + "/block/" + loop + "/loop/backing_file", kMaxPathSize));
    if (!backing.empty()) return backing;
  }
  struct stat st {};
  // The leading slash matters: a bare word such as "fuseiso" would otherwise be looked up in the
  // current folder.
  if (!m.Source.empty() && m.Source[0] == '/' && stat(m.Source.c_str(), &st) == 0 &&
      (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    return m.Source;
  return "";
}

}  // namespace

UnitTable::UnitTable(std::string proc_root, std::string sys_root, std::string dev_root)
    : proc_(std::move(proc_root)), sys_(std::move(sys_root)), dev_(std::move(dev_root)) {}

const std::vector<LinuxUnit>& UnitTable::Units() {
  if (!found_) {
    // The flag, not the list, records the search, so a machine without units is not searched
    // again.
    found_ = true;
    Discover();
  }
  return units_;
}

const LinuxUnit* UnitTable::Find(uint8_t drive) {
  for (const LinuxUnit& u : Units())
    if (u.Drive == drive) return &u;
  return nullptr;
}

DriverVersion UnitTable::Version() {
  // Called for its effect: version_ stays 0.0 until Discover has run.
  Units();
  return version_;
}

void UnitTable::Discover() {
  CdromInfo info = ParseCdromInfo(ReadSmallFile(proc_ + "/sys/dev/cdrom/info", kMaxInfoSize));
  version_ = info.HasVersion ? DriverVersion{info.Major, info.Minor} : kFallbackVersion;
  AddSysDrives(sys_, info.Drives);
  // Drive numbers follow this order, so the sort must come after both name lists are merged and
  // before the loop below.
  std::sort(info.Drives.begin(), info.Drives.end(), DriveNameBefore);

  std::vector<MountEntry> mounts = ParseMountInfo(ReadSmallFile(proc_ + "/self/mountinfo", kMaxMountInfoSize));
  // Marks mounts that belong to a drive or repeat an earlier image, so that the second loop gives
  // them no unit.
  std::vector<bool> taken(mounts.size(), false);
  uint8_t next = kFirstDrive;

  for (const std::string& name : info.Drives) {
    if (next > kLastDrive) return;
    Drive d{name};
    d.HasNumber = ReadDeviceNumber(sys_ + "/block/" + name + "/dev", d.Major, d.Minor);
    LinuxUnit u;
    u.Drive = next++;
    u.Device = dev_ + "/" + name;
    u.Source = u.Device;
    for (size_t i = 0; i < mounts.size(); ++i) {
      if (!OnDrive(mounts[i], d, dev_)) continue;
      // The first mount in the list gives the mount point; later ones of the same drive are still
      // marked taken.
      if (u.MountPoint.empty()) {
        u.MountPoint = mounts[i].MountPoint;
        // Root is the folder of the file system that the mount shows: a bind mount of "/docs"
        // makes this false.
        u.WholeFileSystem = mounts[i].Root == "/";
      }
      taken[i] = true;
    }
    units_.push_back(std::move(u));
  }

  for (size_t i = 0; i < mounts.size() && next <= kLastDrive; ++i) {
    const MountEntry& m = mounts[i];
    if (taken[i] || !IsDiscType(m.Type)) continue;
    // A bind mount shows the same file system again under the same device number.
    for (size_t j = i + 1; j < mounts.size(); ++j)
      if (mounts[j].Major == m.Major && mounts[j].Minor == m.Minor) taken[j] = true;
    LinuxUnit u;
    u.Drive = next++;
    u.MountPoint = m.MountPoint;
    u.WholeFileSystem = m.Root == "/";
    // May be empty; the unit is listed all the same, since its files can be reached through the
    // mount point.
    u.Source = ImageSource(m, sys_);
    units_.push_back(std::move(u));
  }
}

}  // namespace korvo::linux_pc
