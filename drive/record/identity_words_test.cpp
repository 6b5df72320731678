/*
 * Checks what a drive's identity reads like, from the joined product name and the cutting of long
 * texts up to the finished report and JSON. The last two go through WriteReport and WriteJsonDrive
 * into a string sink, with ScsiDrive as the full example and nearly empty identities for what is
 * not known. Report tests compare the whole identity part, so a changed label, order or blank
 * fails them. JSON tests search for fragments, so members can be added elsewhere without breaking
 * them.
 */
#include "drive/record/identity_words.h"

#include <gtest/gtest.h>

#include <string>

#include "drive/findings/document.h"
#include "drive/findings/report.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

// Besides the repeated vendor, the cases leave out each part in turn, since a missing part is
// where a stray blank would show.
TEST(ProductNameTest, LeavesOutAVendorTheModelRepeats) {
  struct Case {
    const char* vendor;
    const char* model;
    const char* revision;
    const char* name;
  } cases[] = {
      {"QEMU", "QEMU DVD-ROM", "2.5+", "QEMU DVD-ROM 2.5+"},  // QEMU's sysfs fields
      {"HL-DT-ST", "DVDRAM GH24NSD1", "LG00", "HL-DT-ST DVDRAM GH24NSD1 LG00"},
      {"", "DVD-ROM", "", "DVD-ROM"},
      {"ASUS", "", "1.00", "ASUS 1.00"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    Identity id;
    id.Vendor = c.vendor;
    id.Model = c.model;
    id.Revision = c.revision;
    EXPECT_EQ(std::string(ProductName(id).CStr()), c.name);
  }
}

}  // namespace
}  // namespace korvo::drive

namespace korvo::drive {
namespace {

using namespace ability;  // NOLINT: the fixtures name the bits

std::string IdentityLines(const Identity& id) {
  DriveEntry e;
  e.Id = id;
  e.Result = Outcome::kNotTested;
  fakes::StringSink out;
  WriteReport(out, e, {&kUtf8Glyphs, "--scan"});
  // The last "  result " is the one to cut at, so the same words in an earlier line would not
  // shorten the text. Were the label gone, rfind would find nothing, the whole text would come
  // back and the comparisons would fail.
  std::string text = out.text;
  // Less the result and the blank line after it.
  return text.substr(0, text.rfind("  result "));
}

// The drive is written inside an array, which sets the depth of the indentation that the expected
// fragments spell out.
std::string Json(const Identity& id) {
  DriveEntry e;
  e.Id = id;
  fakes::StringSink out;
  JsonWriter json(out);
  json.BeginArray();
  WriteJsonDrive(json, e);
  json.EndArray();
  EXPECT_TRUE(json.Finish());
  return out.text;
}

// A drive as QEMU's SCSI drive describes itself, holding a mixed-mode CD of two sessions.
Identity ScsiDrive() {
  Identity id;
  id.Device = "/dev/sr0";
  id.Vendor = "QEMU";
  id.Model = "QEMU CD-ROM";
  id.Revision = "2.5+";
  id.State = DriveState::kDiscIn;
  // The length of 12 takes in the three blanks at the end, which must not reach the report or the
  // JSON.
  id.Serial.Set("KORVO-SN0   ", 12);
  id.Designator.Set("KORVO-SN0", 9);
  id.DesignatorType = 0;
  // 0x13 and 0x14 are both DVD-RW, which the report names once, and 0x53 has no known name, so the
  // report shows it as 0053h. The JSON writes the numbers in decimal: 16 for 0x10, 83 for 0x53.
  const uint16_t profiles[] = {0x10, 0x08, 0x13, 0x14, 0x53};
  for (uint16_t p : profiles) id.Profiles[id.ProfileCount++] = p;
  id.HasProfile = true;
  id.Profile = 0x08;
  id.HasCapacity = true;
  // 254000 * 2048 / 1048576 is 496.09, hence the "496.1 MiB" expected below.
  id.Capacity = 254000;
  id.SectorBytes = 2048;
  id.HasCapabilities = true;
  // The multiples expected below rest on a CD's 1x of 176.4 kB/s: 8800 / 176.4 is 49.9 and 2816 /
  // 176.4 is 16.0.
  id.MaxReadKilobytes = 8800;
  id.CurrentReadKilobytes = 2816;
  id.BufferKib = 2048;
  // A bit known here but clear in Abilities is a "no": DVD-R and DVD-RAM come after "not", and a
  // clear kLocked reads "unlocked". A bit missing here, such as kReadsRaw, was never answered: the
  // report leaves it out and the JSON gives null.
  id.AbilitiesKnown = kReadsCdR | kReadsCdRw | kReadsDvdRom | kReadsDvdR | kReadsDvdRam | kPlaysAudio | kDigitalAudio |
                      kC2Pointers | kEjects | kLocks | kLocked;
  id.Abilities = kReadsCdR | kReadsCdRw | kReadsDvdRom | kPlaysAudio | kDigitalAudio | kC2Pointers | kEjects | kLocks;
  id.Mechanism = Loading::kTray;
  TableOfContents& toc = id.Toc;
  toc.Known = true;
  toc.FirstTrack = 1;
  toc.LastTrack = 12;
  toc.Sessions = 2;
  toc.LastSessionTrack = 12;
  toc.LeadOut = 254000;
  // The arrays are indexed from 0, so track 12 is entry 11 and starts at 11 * 18000 = 198000. It
  // alone has the data bit, which gives "1-11 audio, 12 data".
  for (uint8_t i = 0; i < 12; ++i) {
    toc.TrackStart[i] = i * 18000u;
    toc.TrackControl[i] = i < 11 ? 0x0 : 0x4;
  }
  return id;
}

// What a drive says of itself at length is kept as far as it fits, with a mark that it was
// cut, and never half of a UTF-8 sequence: a SCSI name designator can run to 252 bytes.
TEST(ShortTextTest, ALongTextIsCutWithAMark) {
  // The mark takes three bytes in UTF-8, so a cut text keeps at most 45 of its 48. After 43
  // letters a two-byte sequence ends exactly at 45 and stays; a three-byte one would end at 46, so
  // it goes whole and the result is 46 bytes long.
  struct Case {
    const char* what;
    std::string in;
    std::string kept;
  } cases[] = {
      {"short, its blanks dropped", "KORVO-SN0   ", "KORVO-SN0"},
      {"as long as it holds", std::string(48, 'n'), std::string(48, 'n')},
      {"214 bytes", std::string(214, 'n'), std::string(45, 'n') + "\xe2\x80\xa6"},
      {"a sequence that ends at the cut", std::string(43, 'n') + "\xc3\xa9\xc3\xa9" + std::string(20, 'n'),
       std::string(43, 'n') + "\xc3\xa9\xe2\x80\xa6"},
      {"a sequence across the cut", std::string(43, 'n') + "\xe2\x96\x88\xe2\x96\x88" + std::string(20, 'n'),
       std::string(43, 'n') + "\xe2\x80\xa6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortText<48> t;
    t.Set(c.in.data(), static_cast<uint32_t>(c.in.size()));
    EXPECT_EQ(std::string(t.Bytes, t.Length), c.kept);
    EXPECT_LE(t.Length, 48u);
  }
}

TEST(IdentityReportTest, TheLinesOfWhatTheDriveSays) {
  Identity dos;
  dos.Device = "D:";
  dos.Driver = "CD-ROM extensions 2.23";
  dos.State = DriveState::kDiscIn;
  // The bits are given out of order on purpose: the expected lines follow the order of
  // kAbilityNames, with "R-W subchannels" before "channel control".
  dos.AbilitiesKnown = kLocked | kReadsRaw | kPlaysAudio | kAudioChannels | kRedBook | kSubchannels;
  dos.Abilities = kReadsRaw | kPlaysAudio | kRedBook;
  dos.Toc.Known = true;
  dos.Toc.FirstTrack = 1;
  // First and last track are the same, so the line says "1 track (data)" without a range; the
  // session count stays 0 and is left out.
  dos.Toc.LastTrack = 1;
  dos.Toc.TrackControl[0] = 0x4;
  dos.Toc.LeadOut = 7988;
  Identity bare;
  bare.Device = "/dev/sr1";
  bare.State = DriveState::kNoDisc;
  Identity refusing = ScsiDrive();  // every ability asked, none there
  refusing.Abilities = 0;
  // One or two abilities remain known in each group, enough for every line to say "none; not ...".
  // kLocked is no longer among them, so "unlocked" must vanish as well.
  refusing.AbilitiesKnown = kReadsCdR | kReadsDvdRom | kPlaysAudio | kEjects;
  refusing.Mechanism = Loading::kUnknown;
  refusing.Toc = TableOfContents();
  // A current speed of 0 counts as not given and drops its line, while the maximum keeps its own.
  refusing.CurrentReadKilobytes = 0;
  struct Case {
    const char* what;
    Identity id;
    const char* lines;
  } cases[] = {
      {"a SCSI drive with a mixed-mode CD; DVD-RW's two profiles named once, an unknown one in hex", ScsiDrive(),
       "/dev/sr0  QEMU CD-ROM 2.5+\n"
       "  state            disc in\n"
       "  serial number    KORVO-SN0\n"
       "  identifier       KORVO-SN0 (vendor specific)\n"
       "  profiles         DVD-ROM, CD-ROM, DVD-RW, 0053h\n"
       "  reads            CD-R, CD-RW, DVD-ROM; not DVD-R, DVD-RAM\n"
       "  audio            plays, digital reads, C2 pointers\n"
       "  mechanism        tray, ejects, locks, unlocked\n"
       "  medium           CD-ROM, 254000 sectors (496.1 MiB)\n"
       "  contents         12 tracks (1-11 audio, 12 data), 2 sessions, lead-out at sector 254000\n"
       "  drive's maximum  8800 kB/s (49.9x CD), buffer 2048 KiB\n"
       "  current speed    2816 kB/s (16.0x CD)\n"},
      {"DOS: the device status and one data track, no sessions known", dos,
       "D:\n"
       "  driver           CD-ROM extensions 2.23\n"
       "  state            disc in\n"
       "  reads            raw sectors, Red Book addresses\n"
       "  audio            plays; not R-W subchannels, channel control\n"
       "  mechanism        unlocked\n"
       "  contents         1 track (data), lead-out at sector 7988\n"},
      {"nothing known: no line", bare, "/dev/sr1\n  state            no disc\n"},
      {"abilities asked and missing: none, then what it lacks", refusing,
       "/dev/sr0  QEMU CD-ROM 2.5+\n"
       "  state            disc in\n"
       "  serial number    KORVO-SN0\n"
       "  identifier       KORVO-SN0 (vendor specific)\n"
       "  profiles         DVD-ROM, CD-ROM, DVD-RW, 0053h\n"
       "  reads            none; not CD-R, DVD-ROM\n"
       "  audio            none; not plays\n"
       "  mechanism        none; not ejects\n"
       "  medium           CD-ROM, 254000 sectors (496.1 MiB)\n"
       "  drive's maximum  8800 kB/s (49.9x CD), buffer 2048 KiB\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentityLines(c.id), c.lines) << c.what;
  }
}

// A drive that lists more profiles than a line holds: the rest under the label.
TEST(IdentityReportTest, ALongListGoesOnUnderItsLabel) {
  Identity id;
  id.Device = "/dev/sr0";
  // Profile keeps its default although it counts as given, which the medium line must show as "no
  // medium", not as unknown.
  id.HasProfile = true;
  // Sixteen profiles make fourteen names: 0x42 and 0x41 are both BD-R, 0x16 and 0x15 both DVD-R
  // DL. The line breaks after a comma, never within a name.
  const uint16_t profiles[] = {0x43, 0x42, 0x41, 0x40, 0x2B, 0x1B, 0x1A, 0x16, 0x15, 0x14, 0x12, 0x11, 0x10, 0x0A, 0x09, 0x08};
  for (uint16_t p : profiles) id.Profiles[id.ProfileCount++] = p;
  EXPECT_EQ(IdentityLines(id),
            "/dev/sr0\n  state            unknown\n"
            "  profiles         BD-RE, BD-R, BD-ROM, DVD+R DL, DVD+R, DVD+RW, DVD-R DL,\n"
            "                   DVD-RW, DVD-RAM, DVD-R, DVD-ROM, CD-RW, CD-R, CD-ROM\n"
            "  medium           no medium\n");
}

// The new members, after the ones other programs already read; null for what is not known.
TEST(IdentityJsonTest, TheMembersOfWhatTheDriveSays) {
  std::string full = Json(ScsiDrive());
  // The fragments hold line breaks and indentation, so each one also checks which members are
  // neighbours and in what order. Between them they show an ability's three values: true, false
  // for one asked and missing, null for one not known.
  const char* members[] = {
      "\"buffer_KiB\": 2048,\n    \"current_read_speed_kBps\": 2816,\n    \"serial_number\": \"KORVO-SN0\",",
      "\"designator\": {\n      \"type\": 0,\n      \"type_name\": \"vendor specific\",\n      \"value\": \"KORVO-SN0\"\n    },",
      "\"profiles\": [\n      {\n        \"profile\": 16,\n        \"name\": \"DVD-ROM\"\n      },",
      "\"profile\": 83,\n        \"name\": \"unknown\"",
      "\"reads_cd_r\": true,\n      \"reads_cd_rw\": true,\n      \"reads_dvd_rom\": true,\n      \"reads_dvd_r\": false,",
      "\"raw_sectors\": null,",
      "\"locked\": false\n    },\n    \"loading_mechanism\": \"tray\",",
      "\"toc\": {\n      \"first_track\": 1,\n      \"last_track\": 12,\n      \"sessions\": 2,\n"
      "      \"last_session_first_track\": 12,\n      \"lead_out\": 254000,",
      "\"number\": 12,\n          \"kind\": \"data\",\n          \"control\": 4,\n          \"start_sector\": 198000\n",
  };
  for (const char* m : members) EXPECT_NE(full.find(m), std::string::npos) << m << "\nnot in:\n" << full;
  Identity bare;
  bare.Device = "/dev/sr1";
  std::string none = Json(bare);
  // With only the device set, the designator, the profiles and the contents are null as a whole,
  // but "capabilities" stays an object with null members, so that its keys can still be looked up.
  const char* nulls[] = {
      "\"current_read_speed_kBps\": null,\n    \"serial_number\": null,\n    \"designator\": null,\n"
      "    \"profiles\": null,\n    \"capabilities\": {\n      \"reads_cd_r\": null,",
      "\"locked\": null\n    },\n    \"loading_mechanism\": null,\n    \"toc\": null,",
  };
  for (const char* m : nulls) EXPECT_NE(none.find(m), std::string::npos) << m << "\nnot in:\n" << none;
}

}  // namespace
}  // namespace korvo::drive
