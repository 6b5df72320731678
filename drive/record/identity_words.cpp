/*
 * Turns the codes and fields of a drive's identity into words, through switches, tables indexed by
 * code and texts joined from parts. A code without a word gives "unknown" in some functions and
 * null in others, so callers of the latter must check before they append. The ability table holds
 * the report's words and the JSON's key for one bit side by side, which keeps both outputs to the
 * same set and order.
 */
#include "drive/record/identity_words.h"

#include "drive/record/format.h"

namespace korvo::drive {

const char* StateName(DriveState state) {
  switch (state) {
    case DriveState::kNoDisc: return "no disc";
    case DriveState::kTrayOpen: return "tray open";
    case DriveState::kNotReady: return "not ready";
    case DriveState::kDiscIn: return "disc in";
    case DriveState::kUnknown: break;
  }
  return "unknown";
}

Text ProductName(const Identity& id) {
  Text t;
  // An empty vendor is no repeat, and a model shorter than the vendor cannot begin with it; the
  // length check also keeps Model[i] within the text below. The comparison heeds case.
  bool repeated = !id.Vendor.Empty() && id.Model.Length() >= id.Vendor.Length();
  for (uint16_t i = 0; repeated && i < id.Vendor.Length(); ++i) repeated = id.Model[i] == id.Vendor[i];
  if (!repeated) t.Append(id.Vendor);
  const Text* rest[] = {&id.Model, &id.Revision};
  for (const Text* part : rest) {
    if (part->Empty()) continue;
    // The blank depends on what is already there, not on the part before, so a missing model
    // leaves no double blank: "ASUS", "" and "1.00" give "ASUS 1.00".
    if (!t.Empty()) t.AppendChar(' ');
    t.Append(*part);
  }
  return t;
}

Text DeviceAndProduct(const Identity& id) {
  Text t = id.Device;
  Text name = ProductName(id);
  if (!name.Empty()) t.Append("  ").Append(name);
  return t;
}

MediumKind KindOfMedium(const Identity& id) { return id.HasProfile ? KindOfProfile(id.Profile) : MediumKind(); }

void AppendMedium(Text& t, const Identity& id, const char* unknown) {
  // The caller's word stands in only where no profile was given; a profile without a known name
  // still gets what KindOfProfile calls it.
  t.Append(id.HasProfile ? KindOfProfile(id.Profile).Name : unknown);
  if (!id.HasCapacity) return;
  t.Append(", ").AppendNumber(id.Capacity).Append(" sectors (");
  AppendMebibytes(t, id.Capacity);
  t.AppendChar(')');
}

const char* LoadingName(Loading loading) {
  switch (loading) {
    case Loading::kCaddy: return "caddy";
    case Loading::kTray: return "tray";
    case Loading::kPopUp: return "pop-up";
    case Loading::kChanger: return "changer";
    case Loading::kMagazine: return "magazine changer";
    case Loading::kUnknown: break;
  }
  return nullptr;
}

const char* DesignatorTypeName(uint8_t type) {
  // A name's position is its type code, so the order is fixed: 3 gives "NAA", and 10, one past the
  // end, gives null.
  static const char* const kNames[] = {"vendor specific", "T10 vendor ID",  "EUI-64",  "NAA",
                                       "relative port",   "port group",     "unit group", "MD5",
                                       "SCSI name",       "protocol port"};
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : nullptr;
}

namespace {
using namespace ability;  // NOLINT: the table names every bit
}  // namespace

// A row too many does not compile, but a row too few would leave an entry with null words. Row
// order is the order of the words within a report line. Only kLocked has a word for its clear bit,
// because unlocked is a state and not an ability the drive lacks.
const AbilityName kAbilityNames[ability::kCount] = {
    {kReadsCdR, AbilityGroup::kReads, "CD-R", "reads_cd_r"},
    {kReadsCdRw, AbilityGroup::kReads, "CD-RW", "reads_cd_rw"},
    {kReadsDvdRom, AbilityGroup::kReads, "DVD-ROM", "reads_dvd_rom"},
    {kReadsDvdR, AbilityGroup::kReads, "DVD-R", "reads_dvd_r"},
    {kReadsDvdRam, AbilityGroup::kReads, "DVD-RAM", "reads_dvd_ram"},
    {kMultisession, AbilityGroup::kReads, "multisession", "multisession"},
    {kMode2Form1, AbilityGroup::kReads, "mode 2 form 1", "mode_2_form_1"},
    {kMode2Form2, AbilityGroup::kReads, "mode 2 form 2", "mode_2_form_2"},
    {kReadsRaw, AbilityGroup::kReads, "raw sectors", "raw_sectors"},
    {kRedBook, AbilityGroup::kReads, "Red Book addresses", "red_book_addresses"},
    {kPlaysAudio, AbilityGroup::kAudio, "plays", "plays_audio"},
    {kDigitalAudio, AbilityGroup::kAudio, "digital reads", "digital_audio"},
    {kAccurateAudio, AbilityGroup::kAudio, "accurate stream", "accurate_audio_stream"},
    {kC2Pointers, AbilityGroup::kAudio, "C2 pointers", "c2_pointers"},
    {kCatalogNumber, AbilityGroup::kAudio, "catalog number", "catalog_number"},
    {kIsrc, AbilityGroup::kAudio, "ISRC", "isrc"},
    {kSubchannels, AbilityGroup::kAudio, "R-W subchannels", "rw_subchannels"},
    {kAudioChannels, AbilityGroup::kAudio, "channel control", "audio_channel_control"},
    {kEjects, AbilityGroup::kMechanism, "ejects", "ejects"},
    {kLocks, AbilityGroup::kMechanism, "locks", "locks"},
    {kLocked, AbilityGroup::kMechanism, "locked", "locked", "unlocked"},
};

// Bit 2 alone decides; the nibble's other bits are ignored, so 0x6 is data and 0x1 is audio.
const char* TrackKind(uint8_t control) { return (control & 0x04) != 0 ? "data" : "audio"; }

}  // namespace korvo::drive
