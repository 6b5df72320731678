#include "platform/linux/mmc_queries.h"

#include <stdint.h>
#include <string.h>

#include <scsi/sg_cmds_basic.h>
#include <scsi/sg_cmds_mmc.h>

namespace korvo::linux_pc {

namespace {

constexpr int kCapabilitiesPage = 0x2A;

uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

void SetTrimmed(Text& t, const char* s) {
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  t.Clear();
  t.Append(s, static_cast<uint16_t>(n));
}

void Inquiry(int fd, drive::Identity& id) {
  if (!id.Vendor.Empty() && !id.Model.Empty()) return;
  sg_simple_inquiry_resp inq {};
  if (sg_simple_inquiry(fd, &inq, false, 0) != 0) return;
  SetTrimmed(id.Vendor, inq.vendor);
  SetTrimmed(id.Model, inq.product);
  SetTrimmed(id.Revision, inq.revision);
}

// The feature header alone (RT 2, feature 0) carries the current profile in bytes 6 and 7.
void CurrentProfile(int fd, drive::Identity& id) {
  uint8_t header[8] = {};
  if (sg_ll_get_config(fd, 2, 0, header, sizeof header, false, 0) != 0) return;
  id.HasProfile = true;
  id.Profile = static_cast<uint16_t>(Be16(header + 6));
}

void Capacity(int fd, drive::Identity& id) {
  uint8_t answer[8] = {};
  if (sg_ll_readcap_10(fd, false, 0, answer, sizeof answer, false, 0) != 0) return;
  uint32_t last = Be32(answer);
  uint32_t block = Be32(answer + 4);
  if (block == 0) return;
  id.HasCapacity = true;
  id.Capacity = last + 1;
  id.SectorBytes = block;
}

// Page 2Ah: bytes 8-9 the maximum read speed in kB/s, bytes 12-13 the buffer in KiB.
void Capabilities(int fd, drive::Identity& id) {
  uint8_t answer[64] = {};
  if (sg_ll_mode_sense10(fd, false, true, 0, kCapabilitiesPage, 0, answer, sizeof answer, false, 0) != 0) return;
  uint32_t length = Be16(answer) + 2;
  uint32_t descriptors = Be16(answer + 6);
  uint32_t page = 8 + descriptors;
  if (length > sizeof answer) length = sizeof answer;
  if (page + 14 > length || (answer[page] & 0x3F) != kCapabilitiesPage) return;
  id.HasCapabilities = true;
  id.MaxReadKilobytes = Be16(answer + page + 8);
  id.BufferKib = Be16(answer + page + 12);
}

}  // namespace

void QueryDrive(int fd, drive::Identity& id) {
  Inquiry(fd, id);
  CurrentProfile(fd, id);
  Capacity(fd, id);
  Capabilities(fd, id);
}

}  // namespace korvo::linux_pc
