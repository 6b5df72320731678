#include "platform/linux/mmc_queries.h"

#include <stdint.h>
#include <string.h>

#include <scsi/sg_cmds_basic.h>
#include <scsi/sg_cmds_mmc.h>
#include <scsi/sg_lib.h>
#include <scsi/sg_pt.h>

namespace korvo::linux_pc {

namespace {

using namespace drive::ability;  // NOLINT: the bits the capabilities page sets

constexpr int kCapabilitiesPage = 0x2A;
constexpr int kSupportedPages = 0x00;
constexpr int kSerialPage = 0x80;
constexpr int kIdentificationPage = 0x83;
constexpr uint8_t kReadToc = 0x43;
constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr int kTimeoutSeconds = 20;

uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

void SetTrimmed(Text& t, const char* s) {
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  t.Clear();
  t.Append(s, static_cast<uint16_t>(n));
}

// A command once more after a unit attention: the first command after a disc change or a
// reset reports that change instead of its answer. Any other failure stands: the drive
// refuses the command (an old drive, a page it lacks), has no disc, or broke off; the
// fields of that command stay unknown.
template <typename Command>
bool Answered(Command command) {
  int result = command();
  if (result == SG_LIB_CAT_UNIT_ATTENTION) result = command();
  return result == 0;
}

// READ TOC/PMA/ATIP in the given format, into answer; the bytes it gave, or -1 when it failed.
int ReadTocCommand(int fd, uint8_t format, uint8_t* answer, uint16_t size) {
  uint8_t cdb[10] = {kReadToc, 0, format, 0, 0, 0, 0, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0};
  uint8_t sense[32] = {};
  sg_pt_base* pt = construct_scsi_pt_obj();
  if (pt == nullptr) return -1;
  set_scsi_pt_cdb(pt, cdb, sizeof cdb);
  set_scsi_pt_sense(pt, sense, sizeof sense);
  set_scsi_pt_data_in(pt, answer, size);
  int result = do_scsi_pt(pt, fd, kTimeoutSeconds, 0);
  int category = 0;
  int got = sg_cmds_process_resp(pt, "read toc", result, false, 0, &category);
  destruct_scsi_pt_obj(pt);
  if (got == -2) return category == SG_LIB_CAT_UNIT_ATTENTION ? -2 : -1;
  return got;
}

int ReadToc(int fd, uint8_t format, uint8_t* answer, uint16_t size) {
  int got = ReadTocCommand(fd, format, answer, size);
  return got == -2 ? ReadTocCommand(fd, format, answer, size) : got;
}

void Inquiry(int fd, drive::Identity& id) {
  if (!id.Vendor.Empty() && !id.Model.Empty()) return;
  sg_simple_inquiry_resp inq {};
  if (!Answered([&] { return sg_simple_inquiry(fd, &inq, false, 0); })) return;
  SetTrimmed(id.Vendor, inq.vendor);
  SetTrimmed(id.Model, inq.product);
  SetTrimmed(id.Revision, inq.revision);
}

// At most 252 bytes asked of a page: an ATAPI drive (QEMU's among them) reads only the low byte
// of INQUIRY's allocation length, so 256 asks it for nothing.
constexpr uint16_t kVpdBytes = 252;

// A vital product data page (INQUIRY with EVPD) into page, of kVpdBytes; its length, 0 when
// refused.
uint32_t VpdPage(int fd, int code, uint8_t* page) {
  constexpr uint16_t size = kVpdBytes;
  memset(page, 0, size);
  if (!Answered([&] { return sg_ll_inquiry(fd, false, true, code, page, size, false, 0); })) return 0;
  if (page[1] != code) return 0;
  uint32_t length = 4 + Be16(page + 2);
  return length < size ? length : size;
}

// Only pages that page 00h lists are asked for: some drives answer others with garbage.
bool Lists(const uint8_t* supported, uint32_t length, int code) {
  for (uint32_t i = 4; i < length; ++i) {
    if (supported[i] == code) return true;
  }
  return false;
}

void UnitSerial(int fd, const uint8_t* supported, uint32_t listed, drive::Identity& id) {
  if (!Lists(supported, listed, kSerialPage)) return;
  uint8_t page[kVpdBytes];
  uint32_t length = VpdPage(fd, kSerialPage, page);
  if (length <= 4) return;
  // Drives pad the number on the left as well as the right.
  uint32_t at = 4;
  while (at < length && page[at] == ' ') ++at;
  id.Serial.Set(reinterpret_cast<const char*>(page + at), length - at);
}

void AppendHex(char* out, const uint8_t* bytes, uint32_t count, uint32_t room) {
  static const char kHex[] = "0123456789abcdef";
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n + 2 <= room; ++i) {
    out[n++] = kHex[bytes[i] >> 4];
    out[n++] = kHex[bytes[i] & 0x0F];
  }
  out[n] = 0;
}

// The first designator of the logical unit itself (association 0), as sg_vpd shows it.
void Designator(int fd, const uint8_t* supported, uint32_t listed, drive::Identity& id) {
  if (!Lists(supported, listed, kIdentificationPage)) return;
  uint8_t page[kVpdBytes];
  uint32_t length = VpdPage(fd, kIdentificationPage, page);
  for (uint32_t at = 4; at + 4 <= length;) {
    const uint8_t* d = page + at;
    uint32_t size = d[3];
    if (at + 4 + size > length) return;
    at += 4 + size;
    if (((d[1] >> 4) & 0x03) != 0) continue;
    id.DesignatorType = d[1] & 0x0F;
    uint8_t code_set = d[0] & 0x0F;
    if (code_set == 2 || code_set == 3) {
      id.Designator.Set(reinterpret_cast<const char*>(d + 4), size);
    } else {
      char hex[49];
      AppendHex(hex, d + 4, size, sizeof hex - 1);
      id.Designator.Set(hex, static_cast<uint32_t>(strlen(hex)));
    }
    return;
  }
}

void VitalProductData(int fd, drive::Identity& id) {
  uint8_t supported[kVpdBytes];
  uint32_t listed = VpdPage(fd, kSupportedPages, supported);
  UnitSerial(fd, supported, listed, id);
  Designator(fd, supported, listed, id);
}

// GET CONFIGURATION of the profile list alone (RT 2, feature 0): the header's bytes 6-7 carry
// the current profile, the feature every profile the drive knows, 4 bytes each.
void Profiles(int fd, drive::Identity& id) {
  uint8_t answer[8 + 4 + 4 * 64] = {};
  if (!Answered([&] { return sg_ll_get_config(fd, 2, 0, answer, sizeof answer, false, 0); })) return;
  id.HasProfile = true;
  id.Profile = static_cast<uint16_t>(Be16(answer + 6));
  uint32_t length = 4 + Be32(answer);
  if (length > sizeof answer) length = sizeof answer;
  if (length < 12 || Be16(answer + 8) != 0) return;
  uint32_t end = 12 + answer[11];
  if (end > length) end = length;
  for (uint32_t at = 12; at + 4 <= end && id.ProfileCount < drive::kMaxProfiles; at += 4) {
    id.Profiles[id.ProfileCount++] = static_cast<uint16_t>(Be16(answer + at));
  }
}

bool CapacityOf(int fd, uint32_t& sectors, uint32_t& block) {
  uint8_t answer[8] = {};
  if (!Answered([&] { return sg_ll_readcap_10(fd, false, 0, answer, sizeof answer, false, 0); })) return false;
  sectors = Be32(answer) + 1;
  block = Be32(answer + 4);
  return block != 0;
}

void Capacity(int fd, drive::Identity& id) {
  uint32_t sectors = 0;
  uint32_t block = 0;
  if (!CapacityOf(fd, sectors, block)) return;
  id.HasCapacity = true;
  id.Capacity = sectors;
  id.SectorBytes = block;
}

struct AbilityBit {
  uint8_t Byte;  // of the page
  uint8_t Mask;
  uint32_t Ability;
};

// Where the capabilities page keeps each ability.
constexpr AbilityBit kPageBits[] = {
    {2, 0x01, kReadsCdR},      {2, 0x02, kReadsCdRw},      {2, 0x08, kReadsDvdRom},   {2, 0x10, kReadsDvdR},
    {2, 0x20, kReadsDvdRam},   {4, 0x01, kPlaysAudio},     {4, 0x10, kMode2Form1},    {4, 0x20, kMode2Form2},
    {4, 0x40, kMultisession},  {5, 0x01, kDigitalAudio},   {5, 0x02, kAccurateAudio}, {5, 0x04, kSubchannels},
    {5, 0x10, kC2Pointers},    {5, 0x20, kIsrc},           {5, 0x40, kCatalogNumber}, {6, 0x01, kLocks},
    {6, 0x02, kLocked},        {6, 0x08, kEjects},
};

// Page 2Ah: the abilities in bytes 2-6, the loading mechanism in byte 6, bytes 8-9 the maximum
// read speed in kB/s, bytes 12-13 the buffer in KiB, bytes 14-15 the current read speed.
void Capabilities(int fd, drive::Identity& id) {
  uint8_t answer[255] = {};
  if (!Answered([&] {
        return sg_ll_mode_sense10(fd, false, true, 0, kCapabilitiesPage, 0, answer, sizeof answer, false, 0);
      })) {
    return;
  }
  uint32_t length = Be16(answer) + 2;
  uint32_t descriptors = Be16(answer + 6);
  uint32_t page = 8 + descriptors;
  if (length > sizeof answer) length = sizeof answer;
  if (page + 14 > length || (answer[page] & 0x3F) != kCapabilitiesPage) return;
  const uint8_t* p = answer + page;
  id.HasCapabilities = true;
  id.MaxReadKilobytes = Be16(p + 8);
  id.BufferKib = Be16(p + 12);
  if (page + 16 <= length) id.CurrentReadKilobytes = Be16(p + 14);
  for (const AbilityBit& b : kPageBits) {
    id.AbilitiesKnown |= b.Ability;
    if ((p[b.Byte] & b.Mask) != 0) id.Abilities |= b.Ability;
  }
  static constexpr drive::Loading kMechanisms[8] = {
      drive::Loading::kCaddy,   drive::Loading::kTray,     drive::Loading::kPopUp,   drive::Loading::kUnknown,
      drive::Loading::kChanger, drive::Loading::kMagazine, drive::Loading::kUnknown, drive::Loading::kUnknown};
  id.Mechanism = kMechanisms[p[6] >> 5];
}

// READ TOC format 0: the tracks and the lead-out, 8 bytes each (ADR and control, the track's
// number, its first sector); format 1: the sessions and the first track of the last one.
void ReadContents(int fd, drive::Identity& id) {
  uint8_t answer[4 + 8 * (drive::kMaxTracks + 1)] = {};
  int got = ReadToc(fd, 0, answer, sizeof answer);
  if (got < 4) return;
  drive::TableOfContents& toc = id.Toc;
  uint32_t length = 2 + Be16(answer);
  if (length > static_cast<uint32_t>(got)) length = static_cast<uint32_t>(got);
  toc.FirstTrack = answer[2];
  toc.LastTrack = answer[3];
  if (toc.FirstTrack == 0 || toc.LastTrack < toc.FirstTrack || toc.LastTrack > drive::kMaxTracks) return;
  for (uint32_t at = 4; at + 8 <= length; at += 8) {
    const uint8_t* d = answer + at;
    uint8_t number = d[2];
    if (number == kLeadOutTrack) {
      toc.LeadOut = Be32(d + 4);
      toc.Known = true;
    } else if (number >= toc.FirstTrack && number <= toc.LastTrack) {
      toc.TrackStart[number - toc.FirstTrack] = Be32(d + 4);
      toc.TrackControl[number - toc.FirstTrack] = d[1] & 0x0F;
    }
  }
  uint8_t sessions[12] = {};
  if (!toc.Known || ReadToc(fd, 1, sessions, sizeof sessions) < 12) return;
  toc.Sessions = sessions[3];
  toc.LastSessionTrack = sessions[6];
}

}  // namespace

void QueryDrive(int fd, drive::Identity& id) {
  Inquiry(fd, id);
  VitalProductData(fd, id);
  Profiles(fd, id);
  Capacity(fd, id);
  Capabilities(fd, id);
  ReadContents(fd, id);
}

bool ReadCapacity(int fd, uint32_t& sectors) {
  uint32_t block = 0;
  return CapacityOf(fd, sectors, block);
}

}  // namespace korvo::linux_pc
