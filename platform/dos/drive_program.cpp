/*
 * Runs the whole drive test under DOS, from command tail to exit code. RunDriveTest parses the
 * tail, creates the JSON file if one is asked for, settles the list of units and passes each to
 * TestOne. Every unit's outcome is kept in entries, from which the console report and then the
 * document are written after the last test. The interrupt helpers share the registers in RunState,
 * so each sets its inputs anew and its answers must be read before the next call.
 */
#include "platform/dos/drive_program.h"

#include "console/console.h"
#include "detect/driver.h"
#include "drive/format.h"
#include "drive/measure.h"
#include "drive/report.h"
#include "platform/dos/cd_drive.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos/drive_command_line.h"
#include "run/build_settings.h"
#include "run/run_state.h"

namespace korvo::dos {

namespace {

using drive::DriveEntry;
using drive::DriveState;
using drive::Outcome;

// Bounds both entries and the unit list in RunDriveTest, so the two share an index.
constexpr uint8_t kMaxUnits = 8;

// Code page 437 has no eighth blocks: dots and dashes, then the three shades. Not the full
// block, which marks the status lines and which plain output therefore leaves out.
const drive::SparkGlyphs kScreenGlyphs = {{"_", ".", ":", "-", "=", "\xB0", "\xB1", "\xB2"}, " "};

// Static storage keeps the figures off the stack. TestOne appends to the device name without
// clearing it, so an entry serves one test in a run.
DriveEntry entries[kMaxUnits];

// The report's lines on the console, each ended by the console's own row end.
class ConsoleSink final : public drive::Sink {
 public:
  explicit ConsoleSink(Platform& pc) : pc_(pc) {}
  // A row is written only at its newline; what follows the last one stays in line_ for the next
  // call.
  void Put(const char* bytes, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') {
        pc_.Write(line_);
        pc_.EndRow();
        line_.Clear();
      } else {
        line_.AppendChar(static_cast<uint8_t>(bytes[i]));
      }
    }
  }

 private:
  Platform& pc_;
  Text line_;
};

// The document to its file in pieces of a few hundred bytes; remembers the first failure.
class FileSink final : public drive::Sink {
 public:
  FileSink(Platform& pc, Handle handle) : pc_(pc), handle_(handle) {}
  void Put(const char* bytes, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) {
      // Flushing before the store keeps used_ within the buffer, and leaves up to 512 bytes for
      // the caller's final Flush.
      if (used_ == sizeof buffer_) Flush();
      buffer_[used_++] = static_cast<uint8_t>(bytes[i]);
    }
  }
  bool Flush() {
    // Once a write has failed the later ones are dropped, so the file gets no piece after a gap
    // and failure_ keeps the first code.
    if (used_ != 0 && failure_ == 0) failure_ = pc_.WriteRecords(handle_, buffer_, used_);
    used_ = 0;
    return failure_ == 0;
  }

 private:
  Platform& pc_;
  Handle handle_;
  uint8_t buffer_[512] = {};
  uint16_t used_ = 0;
  int failure_ = 0;
};

// "drive D", to which the status lines add ": ...".
Text StatusName(const drive::Identity& id) {
  Text t("drive ");
  t.AppendChar(id.Device[0]);
  return t;
}

void ShowLine(RunState& run, const drive::Identity& id, const Text& rest, uint8_t colour) {
  Text t = StatusName(id);
  t.Append(": ").Append(rest);
  ShowDone(run, t, colour);
}

// Ends a unit's test early: the same note goes into the entry for the report and on the status
// line now.
void Refuse(RunState& run, DriveEntry& e, Outcome outcome, const char* note, uint8_t colour) {
  e.Result = outcome;
  e.Note = note;
  ShowLine(run, e.Id, e.Note, colour);
}

// The extensions' version (150Ch) as "CD-ROM extensions 2.23".
Text DriverName(RunState& run) {
  run.Regs.AX() = irq::kVersion;
  run.Regs.BX() = 0;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  Text t("CD-ROM extensions ");
  // BH is the major version and BL the minor, so 2 and 23 read "2.23".
  t.AppendNumber(run.Regs.BH()).AppendChar('.').AppendTwoDigits(run.Regs.BL());
  return t;
}

// Whether the extensions take drive number unit for one of theirs (150Bh).
bool IsCdUnit(RunState& run, uint8_t unit) {
  run.Regs.AX() = irq::kDriveCheck;
  // Cleared so that an old value in BX cannot pass for the signature when nothing answers.
  run.Regs.BX() = 0;
  run.Regs.CX() = unit;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  return run.Regs.BX() == irq::kSignature && run.Regs.AX() != 0;
}

// The CD units (1500h for the count, 150Dh for their drive numbers), at most kMaxUnits.
uint8_t ListUnits(RunState& run, uint8_t* units) {
  run.Regs.AX() = irq::kInstallCheck;
  // BX stays 0 when no extensions are loaded, which ends the listing below.
  run.Regs.BX() = 0;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  uint16_t count = run.Regs.BX();
  if (count == 0) return 0;
  // The letters are written to the label buffer, one byte a unit, so no more are read back than it
  // holds.
  if (count > kLabelBufferSize) count = kLabelBufferSize;
  // Label counts from 1. The filler 0xFF is no drive number, so places the call does not fill are
  // passed over below.
  for (uint16_t i = 1; i <= kLabelBufferSize; ++i) run.Label(i) = 0xFF;
  run.Regs.AX() = irq::kDriveLetters;
  run.Regs.ES = run.LabelBuffer.Segment;
  run.Regs.BX() = run.LabelBuffer.Offset;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  uint8_t n = 0;
  for (uint16_t i = 1; i <= count && n < kMaxUnits; ++i) {
    if (run.Label(i) < 26) units[n++] = run.Label(i);
  }
  return n;
}

Text DescribeMedium(const drive::Identity& id) {
  Text t("unknown medium, ");
  t.AppendNumber(id.Capacity).Append(" sectors (");
  drive::AppendMebibytes(t, id.Capacity);
  t.AppendChar(')');
  return t;
}

// Goes from check to check, and each early return leaves a result and a note in the entry, so the
// report has something to say of every unit. The figures are filled only when a disc with a known
// size is in the drive.
void TestOne(RunState& run, const DriveCommand& command, uint8_t unit, const Text& driver, DriveEntry& e) {
  e.Id.Device.AppendChar(static_cast<uint8_t>('A' + unit)).AppendChar(':');
  if (!IsCdUnit(run, unit)) {
    return Refuse(run, e, Outcome::kNotADrive, "not a CD unit of the CD-ROM extensions", colour::kRed);
  }
  e.Id.Driver = driver;
  Text about("CD unit, ");
  about.Append(driver);
  ShowLine(run, e.Id, about, colour::kWhite);
  CdDrive cd(run.Pc);
  if (!cd.Open(unit)) {
    return Refuse(run, e, Outcome::kNoAccess, "no DOS memory for a 64 KiB read block", colour::kRed);
  }
  e.Id.State = cd.Status();
  // The state is settled before the size is asked for, because the size comes from the disc.
  if (e.Id.State != DriveState::kDiscIn) {
    e.Result = Outcome::kNoDisc;
    e.Note = drive::StateName(e.Id.State);
    e.Note.Append(": nothing to test");
    return ShowLine(run, e.Id, e.Note, colour::kYellow);
  }
  uint32_t capacity = cd.Capacity();
  // 0 stands for an unknown size, without which the plan below could not be made.
  if (capacity == 0) {
    return Refuse(run, e, Outcome::kNoDisc, "the drive gives no size of its disc: nothing to test",
                  colour::kYellow);
  }
  e.Id.HasCapacity = true;
  e.Id.Capacity = capacity;
  e.Id.SectorBytes = drive::kSectorBytes;
  ShowLine(run, e.Id, DescribeMedium(e.Id), colour::kWhite);
  drive::TestPlan plan;
  plan.Device = StatusName(e.Id);
  plan.Capacity = capacity;
  // The bracket is the number of sectors in a MiB. With sectors of 2048 bytes that is 512, so a
  // zone of 8 MiB has 4096 sectors.
  plan.ZoneSectors = command.ZoneMib * (1024 * 1024 / drive::kSectorBytes);
  plan.SeekStart = command.SeekStart;
  drive::TestDrive(run, cd, plan, e.Figures);
  // Comes after TestDrive, when the entry has its figures.
  drive::NoteEnding(e);
}

// The higher exit code wins, so a later good drive cannot hide an earlier bad one.
uint8_t Worst(uint8_t a, uint8_t b) { return a > b ? a : b; }

// The text must end in a newline, or the sink keeps its last line back.
void SayLines(Platform& pc, const char* text) {
  ConsoleSink out(pc);
  drive::PutString(out, text);
}

Text DosVersion() {
  Regs r = DosCall(0x3000);
  Raise(0x21, r);
  Text t("DOS ");
  // AL is the major version, AH the minor.
  t.AppendNumber(r.AL()).AppendChar('.').AppendTwoDigits(r.AH());
  return t;
}

void ShowCount(RunState& run, uint8_t count) {
  if (count == 0) return ShowDone(run, "no CD unit found", colour::kRed);
  Text t("testing ");
  t.AppendNumber(count).Append(count == 1 ? " drive" : " drives");
  ShowDone(run, t, colour::kWhite);
}

}  // namespace

// Everything that can refuse the command line or the output file comes before the first test, so a
// mistake there costs no testing time.
uint8_t RunDriveTest(const char* tail, uint16_t count) {
  static DosPlatform pc;
  static RunState run(pc);
  // Started before parsing, since a parse error is already written to the console.
  pc.StartConsole();
  DriveCommand command;
  Text error;
  if (!ParseDriveCommand(tail, count, command, error)) {
    Text t("KDRIVE: ");
    t.Append(error);
    pc.Write(t);
    pc.EndRow();
    pc.Write("Try 'KDRIVE /?'.");
    pc.EndRow();
    pc.Exit(drive::exit_code::kUsage);
  }
  if (command.Help) {
    SayLines(pc, kDriveCommandUsage);
    pc.Exit(0);
  }
  // Stays kNoHandle when no document is asked for, which skips the JSON part at the end.
  Handle json = kNoHandle;
  if (!command.JsonPath.Empty()) {
    // Never over a file that is already there: a run only writes what it made.
    int failure = pc.CreateText(command.JsonPath, json);
    if (failure != 0) {
      Text t("KDRIVE: cannot create ");
      t.Append(command.JsonPath);
      if (failure == code::kFileExists) {
        t.Append(" (file exists)");
      } else {
        t.Append(" (DOS error ").AppendNumber(static_cast<uint32_t>(failure)).AppendChar(')');
      }
      pc.Write(t);
      pc.EndRow();
      pc.Exit(drive::exit_code::kOutput);
    }
  }

  uint8_t units[kMaxUnits];
  uint8_t unit_count = command.UnitCount;
  if (unit_count == 0) {
    unit_count = ListUnits(run, units);
  } else {
    // The command can name up to 26 drives, but the arrays here hold kMaxUnits; drives beyond that
    // are left out.
    if (unit_count > kMaxUnits) unit_count = kMaxUnits;
    for (uint8_t i = 0; i < unit_count; ++i) units[i] = command.Units[i];
  }
  ShowCount(run, unit_count);
  uint8_t code = unit_count == 0 ? drive::exit_code::kNoDrive : drive::exit_code::kTested;
  // The version is the same for all units, so it is asked for once and handed to each test.
  Text driver = unit_count == 0 ? Text() : DriverName(run);
  for (uint8_t i = 0; i < unit_count; ++i) {
    TestOne(run, command, units[i], driver, entries[i]);
    code = Worst(code, drive::ExitCodeOf(entries[i].Result, entries[i].Figures.UnreadableCount));
  }

  pc.EndRow();
  ConsoleSink screen(pc);
  // The reports wait until all units are tested, so they stand together below the status lines.
  for (uint8_t i = 0; i < unit_count; ++i) drive::WriteReport(screen, entries[i], kScreenGlyphs);
  if (json != kNoHandle) {
    drive::RunFacts facts;
    facts.Version.AppendNumber(kVersionMajor).AppendChar('.').AppendTwoDigits(static_cast<uint16_t>(kVersionMinor));
    facts.Kernel = DosVersion();
    // The parser admits at most 1024 MiB, which makes 1073741824 bytes and fits in 32 bits.
    facts.ZoneBytes = command.ZoneMib * 1024 * 1024;
    facts.SeekStart = command.SeekStart;
    FileSink file(pc, json);
    drive::JsonWriter writer(file);
    drive::WriteJsonStart(writer, facts);
    for (uint8_t i = 0; i < unit_count; ++i) drive::WriteJsonDrive(writer, entries[i]);
    // The document records the code of the tests; a failure to write the document can only change
    // the program's own exit code afterwards.
    drive::WriteJsonEnd(writer, code);
    // Flush sends the last partial buffer and also reports a failure from any earlier piece.
    bool whole = writer.Finish() && file.Flush();
    // Closed even when a write failed, and a failed close also counts as a document that is not
    // whole.
    if (pc.CloseText(json) != 0) whole = false;
    if (!whole) {
      ShowDone(run, "the JSON document could not be written whole", colour::kRed);
      // Replaces the tests' code outright instead of going through Worst.
      code = drive::exit_code::kOutput;
    }
  }
  pc.Exit(code);
  return code;
}

}  // namespace korvo::dos
