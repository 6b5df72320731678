// The boundary beneath korvo-drive: the machine's optical drives, listed, opened for reading
// and read past every cache; where its report and its document go; the system's ways.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "base/text.h"
#include "platform/platform.h"

namespace korvo::drive {

constexpr uint32_t kSectorBytes = 2048;
// The most one read asks for: 32 sectors, 64 KiB.
constexpr uint32_t kRequestBytes = 65536;
constexpr uint32_t kRequestSectors = kRequestBytes / kSectorBytes;

enum class DriveState : uint8_t { kUnknown, kNoDisc, kTrayOpen, kNotReady, kDiscIn };

// A short text kept in every drive's record, where a Text (256 bytes) would cost too much on DOS.
template <uint8_t N>
struct ShortText {
  uint8_t Length = 0;
  char Bytes[N + 1] = {};  // zero-terminated

  bool Empty() const { return Length == 0; }
  // Spaces at the end are left out, as the drives pad with them. A longer text keeps what
  // fits before a mark that it was cut, "…" (in UTF-8), never half of a UTF-8 sequence.
  void Set(const char* s, uint32_t count) {
    while (count > 0 && s[count - 1] == ' ') --count;
    uint32_t kept = count;
    if (count > N) {
      kept = N - 3;
      while (kept > 0 && (static_cast<uint8_t>(s[kept]) & 0xC0) == 0x80) --kept;
    }
    for (uint32_t i = 0; i < kept; ++i) Bytes[i] = s[i];
    if (kept < count) {
      Bytes[kept++] = '\xE2';
      Bytes[kept++] = '\x80';
      Bytes[kept++] = '\xA6';
    }
    Length = static_cast<uint8_t>(kept);
    Bytes[Length] = 0;
  }
};

// What a drive says it can do, one bit each: the capabilities page (MODE SENSE 2Ah) on Linux,
// the device status (IOCTL input 6) on DOS. Each host knows only some of them (Identity's
// AbilitiesKnown).
namespace ability {
constexpr uint32_t kReadsCdR = 1u << 0;
constexpr uint32_t kReadsCdRw = 1u << 1;
constexpr uint32_t kReadsDvdRom = 1u << 2;
constexpr uint32_t kReadsDvdR = 1u << 3;
constexpr uint32_t kReadsDvdRam = 1u << 4;
constexpr uint32_t kMultisession = 1u << 5;     // reads discs of more than one session
constexpr uint32_t kMode2Form1 = 1u << 6;
constexpr uint32_t kMode2Form2 = 1u << 7;
constexpr uint32_t kPlaysAudio = 1u << 8;       // plays audio tracks to its own outputs
constexpr uint32_t kDigitalAudio = 1u << 9;     // reads audio tracks as data (CD-DA commands)
constexpr uint32_t kAccurateAudio = 1u << 10;   // resumes an audio stream at the exact sector
constexpr uint32_t kC2Pointers = 1u << 11;      // marks the bytes its error correction gave up on
constexpr uint32_t kCatalogNumber = 1u << 12;   // the disc's media catalog number (UPC)
constexpr uint32_t kIsrc = 1u << 13;            // the tracks' recording codes
constexpr uint32_t kSubchannels = 1u << 14;     // the R-W subchannels
constexpr uint32_t kEjects = 1u << 15;          // by command
constexpr uint32_t kLocks = 1u << 16;           // can hold its disc against the eject button
constexpr uint32_t kLocked = 1u << 17;          // holds it now
constexpr uint32_t kReadsRaw = 1u << 18;        // whole 2352-byte sectors (DOS: "cooked and raw")
constexpr uint32_t kRedBook = 1u << 19;         // DOS: takes Red Book (MSF) addresses as well as HSG
constexpr uint32_t kAudioChannels = 1u << 20;   // DOS: audio channel control
constexpr uint8_t kCount = 21;
}  // namespace ability

enum class Loading : uint8_t { kUnknown, kCaddy, kTray, kPopUp, kChanger, kMagazine };

constexpr uint8_t kMaxProfiles = 32;
constexpr uint8_t kMaxTracks = 99;  // a CD holds at most 99

// The disc's table of contents: READ TOC on Linux, the audio disc and track info on DOS.
struct TableOfContents {
  bool Known = false;
  uint8_t FirstTrack = 0;
  uint8_t LastTrack = 0;
  uint8_t Sessions = 0;          // 0: not known
  uint8_t LastSessionTrack = 0;  // the first track of the last session; 0: not known
  uint32_t LeadOut = 0;          // the sector after the last track
  // Track FirstTrack + i: its first sector and its control nibble (4: data, else audio; 2:
  // copying permitted; 1: pre-emphasis). Apart, not as records, to save the padding.
  uint32_t TrackStart[kMaxTracks] = {};
  uint8_t TrackControl[kMaxTracks] = {};

  uint8_t Count() const { return Known && LastTrack >= FirstTrack ? static_cast<uint8_t>(LastTrack - FirstTrack + 1) : 0; }
};

// What a drive says about itself and its disc.
struct Identity {
  Text Device;  // the name the report and the document give it: "/dev/sr0", "D:"
  Text Shown;   // the name its status lines give it: "/dev/sr0", "drive D"
  Text Vendor;
  Text Model;
  Text Revision;
  Text Driver;  // what reaches a drive that names itself not: "CD-ROM extensions 2.23" on DOS
  Text Label;   // the disc's volume label as udev saw it, empty when unknown
  DriveState State = DriveState::kUnknown;
  bool HasProfile = false;
  uint16_t Profile = 0;
  bool HasCapacity = false;
  uint32_t Capacity = 0;  // sectors
  uint32_t SectorBytes = 0;
  bool HasCapabilities = false;
  uint32_t MaxReadKilobytes = 0;  // kB/s as the drive states it
  uint32_t BufferKib = 0;
  uint32_t CurrentReadKilobytes = 0;  // the speed the drive is set to now, 0 when not stated
  ShortText<40> Serial;  // the unit serial number (VPD page 80h), empty when none
  // The first designator of the device identification (VPD page 83h): its value, text as the
  // drive gives it, a binary one in hexadecimal (empty when none), and its type (0 vendor
  // specific, 1 T10 vendor, 2 EUI-64, 3 NAA, 8 SCSI name). All zero by default, so that the
  // records stay in BSS on DOS.
  ShortText<48> Designator;
  uint8_t DesignatorType = 0;
  uint8_t ProfileCount = 0;  // the profiles the drive can read or write, as it lists them
  uint16_t Profiles[kMaxProfiles] = {};
  uint32_t Abilities = 0;       // ability:: bits the drive has
  uint32_t AbilitiesKnown = 0;  // ability:: bits it was asked about
  Loading Mechanism = Loading::kUnknown;
  TableOfContents Toc;
  uint32_t Unit = 0;  // the device's own number, the same under every name of it; 0 when unknown
};

enum class ReadResult : uint8_t {
  kOk,
  kUnreadable,  // the drive holds its disc but could not read these sectors
  kMediumGone,  // the disc was taken out, the tray opened, or the drive is no longer ready
  kDriveGone,   // the device itself went away
  kMediumChanged,  // the drive holds a disc, but not the one it held: it was changed meanwhile
};

// One optical drive opened for reading, and a clock.
class DrivePort {
 public:
  /// Reads sectors (at most kRequestSectors) at lba from the drive itself, past every cache of
  /// the system, into the port's own buffer. kOk, or what stopped the read.
  virtual ReadResult Read(uint32_t lba, uint16_t sectors) = 0;
  /// The bytes of the last read that came to kOk, 2048 a sector; null where the port cannot
  /// hand them over (DOS reads into memory beyond the program's data segment).
  virtual const uint8_t* Bytes() = 0;
  /// Microseconds on a clock that never goes back.
  virtual uint64_t Microseconds() = 0;
  /// The program's processor time so far, user and system, in microseconds; false where the
  /// system does not count it.
  virtual bool ProcessorMicroseconds(uint64_t& microseconds) = 0;

 protected:
  ~DrivePort() = default;
};

// How an output reached its file.
enum class Delivery : uint8_t {
  kWhole,    // every byte of it reached its file
  kRemoved,  // it did not, and the file, which this run made, is gone again
  kBroken,   // it did not, on a stream or a file that stays (standard output, /dev/full)
};

// What a run writes beside its report, each to a file of its own.
enum class Output : uint8_t {
  kDocument,  // the JSON document
  kPicture,   // the SVG picture
};
constexpr uint8_t kOutputs = 2;

enum class Opening : uint8_t {
  kOpen,       // the drive is open; the identity holds what it says of itself and its disc
  kNotADrive,  // the name is no optical drive
  kNoAccess,   // it may not be opened; the identity holds what is known without opening it
  kNoDisc,     // the open itself found no disc
  kFailed,     // the open failed for another reason
};

// Memory for a drive's map of its disc beyond the map's own table, where the system has it to
// lend.
class RangeRoom {
 public:
  /// A block of bytes, aligned for any number, that stays the map's until the program ends;
  /// null when there is no more to lend.
  virtual void* Lend(uint32_t bytes) = 0;
  /// The most ranges one map may hold in what is lent.
  virtual uint32_t MostRanges() = 0;

 protected:
  ~RangeRoom() = default;
};

class DriveHost {
 public:
  /// The console of the status lines (standard error on Unix), started on the first call.
  /// From then on an interrupt (Ctrl-C, and on Unix a hang-up or a termination) no longer ends
  /// the program at once: the flow asks Interruption between reads and ends the run itself.
  virtual Console& Screen() = 0;
  /// 0 while nothing asked the run to end; else the exit code it asks for (255 for Ctrl-C or
  /// Ctrl-Break, 128 plus the signal's number for a hang-up or a termination), with what asked
  /// in a few words ("Ctrl-C", "SIGTERM"). It keeps asking once it has.
  virtual uint8_t Interruption(Text& what) = 0;
  /// True when the screen redraws a status line in place (a terminal, DOS's text page); false
  /// when it gets plain lines, each once it ends (a pipe, a file).
  virtual bool ScreenRewrites() = 0;
  /// Writes one line apart from the status lines, a diagnostic: a command line that makes no
  /// sense, a name that is no drive, an output that cannot be made. Standard error on Unix;
  /// only between status lines, never within an open one.
  virtual void Say(const Text& line) = 0;
  /// Where the help and the report go: standard output on Unix (standard error when the
  /// document takes standard output), the screen on DOS.
  virtual Sink& Report() = 0;
  /// Writes out what Report was given; false when not all of it reached the screen or file.
  virtual bool FlushReport() = 0;
  /// The device name of the index-th optical drive of the machine (what the identity's Device
  /// will be), in the order to test them (from 0); false past the last.
  virtual bool DeviceName(uint8_t index, Text& name) = 0;
  /// Whether word names a drive rather than a file, for a word that could be either (the one
  /// after --json): true for a block device, and for a name under /dev/ that is not there.
  virtual bool NamesDrive(const char* word) = 0;
  /// Opens the drive named, closing any opened before. id's Device and Shown are set whatever
  /// the outcome, and what is known of the drive; port when kOpen. note says what stood in the
  /// way otherwise; for kNoAccess, hint says how to get access.
  virtual Opening OpenDrive(const char* name, Identity& id, DrivePort*& port, Text& note, Text& hint) = 0;
  /// Creates the file of one output at path, or when a file is there already, at the first
  /// free name beside it with a number ("r-1.json"), so that no file is ever written over; a
  /// stream that is there (a FIFO, a character device such as /dev/stdout) is written as it is.
  /// Null path: standard output (the document only). The output's sink with made naming where
  /// it went, or null with the system's words for why ("cannot create F: ...").
  virtual Sink* CreateOutput(Output which, const char* path, Text& made, Text& reason) = 0;
  /// Ends an output: whether every byte of it reached its file, and if not, the system's words
  /// for why and whether the file was removed (only ever one that this run made).
  virtual Delivery CloseOutput(Output which, Text& reason) = 0;
  /// Ends an output that is not to be written after all: its file goes again when this run
  /// made it.
  virtual void DiscardOutput(Output which) = 0;
  /// Reads the file at path whole, for a saved document read again; its bytes stay the host's
  /// until the next call. False with the system's words for why ("cannot read F: ...").
  virtual bool LoadFile(const char* path, const char*& bytes, uint32_t& length, Text& reason) = 0;
  /// The length of the file at path in bytes; absent, and true, when there is no file there.
  /// False with the system's words for anything else, or when it is no regular file.
  virtual bool FileLength(const char* path, uint64_t& length, bool& absent, Text& reason) = 0;
  /// Opens the image at path to write sectors at their offsets: made when there is none, never
  /// cut, and grown with a hole to length bytes when shorter. False with the system's words.
  virtual bool OpenImage(const char* path, uint64_t length, Text& reason) = 0;
  /// Writes bytes at offset of the image opened.
  virtual bool WriteImage(uint64_t offset, const uint8_t* bytes, uint32_t length, Text& reason) = 0;
  /// Whatever was written to the image is on its medium.
  virtual bool SyncImage(Text& reason) = 0;
  /// A new file beside path for a map to go to, as a sink; null with the system's words.
  virtual Sink* BeginMap(const char* path, Text& reason) = 0;
  /// The map begun, written whole and on its medium, renamed over path: the old map stays
  /// until the new one is whole. False with the system's words, the new file gone again.
  virtual bool FinishMap(Text& reason) = 0;
  /// Memory for the maps of damaged discs beyond their own tables; null where there is none.
  virtual RangeRoom* MapRoom() = 0;
  /// The system's name and version, for the document: "Linux 6.1.0-...", "DOS 5.00".
  virtual Text SystemName() = 0;
  /// Ends the program with code, the terminal as it was found. A test's host notes it and returns.
  virtual void Exit(uint8_t code) = 0;

 protected:
  ~DriveHost() = default;
};

}  // namespace korvo::drive
