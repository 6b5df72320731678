#include "drive/program.h"

#include "base/build_settings.h"
#include "base/utf8.h"
#include "base/version_line.h"
#include "console/console.h"
#include "drive/findings/document.h"
#include "drive/reading/measure.h"
#include "drive/reading/progress.h"
#include "drive/record/format.h"
#include "drive/record/identity_words.h"

namespace korvo::drive {

namespace {

// The host's interrupt, as a drive's test asks for it between reads.
class HostStop final : public StopRequest {
 public:
  explicit HostStop(DriveHost& host) : host_(host) {}
  bool Requested() override {
    Text what;
    return host_.Interruption(what) != 0;
  }

 private:
  DriveHost& host_;
};

struct DriveRun {
  DriveRun(DriveHost& host, const Conventions& ways, const DriveOptions& options, ReadKeeper* keeper)
      : Host(host), Ways(ways), Options(options), Keeper(keeper), Screen(host.Screen()), Stop(host) {}

  DriveHost& Host;
  const Conventions& Ways;
  const DriveOptions& Options;
  ReadKeeper* Keeper;  // null when the run keeps no map
  bool Unkept = false;  // a map or an image could not be used or written
  StatusConsole Screen;
  HostStop Stop;
  Text Started;  // the date and time the run started, for the document and the picture
};

// "2026-12-24T21:30:05" on the system's clock; empty when it has no date.
Text StartedAt(Console& console) {
  Date d = console.ReadDate();
  TimeOfDay t = console.ReadTime();
  Text s;
  if (d.Year == 0) return s;
  s.AppendNumber(d.Year).AppendChar('-').AppendTwoDigits(d.Month).AppendChar('-').AppendTwoDigits(d.Day);
  s.AppendChar('T').AppendTwoDigits(t.Hour).AppendChar(':').AppendTwoDigits(t.Minute).AppendChar(':');
  s.AppendTwoDigits(t.Second);
  return s;
}

// A line apart from the status lines, which begins with the program's name: what went wrong.
// A name from the command line in it shows its control bytes as '?', as the report does.
void Diagnose(DriveHost& host, const Conventions& ways, const Text& words) {
  host.Say(Printable(Text(ways.Program).Append(": ").Append(words)));
}

void LeaveUntested(DriveRun& run, DriveEntry& e, Outcome outcome, const Text& note, uint8_t colour) {
  e.Result = outcome;
  e.Note = note;
  ShowDriveLine(run.Screen, e.Id.Shown, note, colour);
}

// A name that is no drive, or a drive that could not be opened: said as a diagnostic.
void LeaveUnopened(DriveRun& run, DriveEntry& e, Outcome outcome, const Text& note) {
  e.Result = outcome;
  e.Note = note;
  Diagnose(run.Host, run.Ways, Text(e.Id.Shown).Append(": ").Append(note));
}

// The drive as it names itself, or as its driver knows it.
Text Describe(const Identity& id) {
  Text name = ProductName(id);
  if (!name.Empty()) return name;
  if (!id.Driver.Empty()) return Text("CD unit, ").Append(id.Driver);
  return "optical drive";
}

Text DescribeMedium(const Identity& id) {
  Text t;
  AppendMedium(t, id, "unknown medium");
  return t;
}

TestPlan PlanFor(DriveRun& run, const Identity& id) {
  const DriveOptions& options = run.Options;
  TestPlan plan;
  plan.Device = id.Shown;
  plan.Capacity = id.Capacity;
  plan.ZoneSectors = options.ZoneMib * (1024 * 1024 / kSectorBytes);
  plan.BufferKib = id.HasCapabilities ? id.BufferKib : 0;
  plan.SeekStart = options.SeekStart;
  plan.Family = KindOfMedium(id).Family;
  plan.Scan = options.Scan;
  plan.TimeLimitSeconds = options.TimeLimitSeconds;
  plan.Rewrites = run.Host.ScreenRewrites();
  plan.Keeper = run.Keeper;
  return plan;
}

// Whether an open drive holds something to test; says why not.
bool Testable(DriveRun& run, DriveEntry& e) {
  const Identity& id = e.Id;
  if (id.State != DriveState::kDiscIn && id.State != DriveState::kUnknown) {
    LeaveUntested(run, e, Outcome::kNotTested, Text(StateName(id.State)).Append(": nothing to test"), colour::kYellow);
    return false;
  }
  if (!id.HasCapacity) {
    LeaveUntested(run, e, Outcome::kNotTested, "the drive gives no size of its disc: nothing to test", colour::kYellow);
    return false;
  }
  if (id.SectorBytes != kSectorBytes) {
    LeaveUntested(run, e, Outcome::kNotTested, "the drive gives no capacity of 2048-byte sectors: nothing to test",
           colour::kYellow);
    return false;
  }
  return true;
}

// The entry of a drive already tested under another name, or null.
const DriveEntry* TestedBefore(const DriveEntry* entries, uint8_t count, const Identity& id) {
  for (uint8_t i = 0; id.Unit != 0 && i < count; ++i) {
    if (entries[i].Id.Unit == id.Unit) return &entries[i];
  }
  return nullptr;
}

// A map or an image that cannot be used or written: one line on why, and exit code 8.
void Unkept(DriveRun& run, const Text& why) {
  run.Host.Say(Text(run.Ways.Program).Append(": ").Append(why));
  run.Unkept = true;
}

// The map and the image of the disc, taken up where they are there; false when they cannot be,
// the drive then left untested.
bool BeginKeeping(DriveRun& run, DriveEntry& e) {
  Text why;
  DriveFigures& f = e.Figures;
  if (!run.Keeper->Begin(run.Options, e.Id, f.Map, why)) {
    Unkept(run, why);
    LeaveUntested(run, e, Outcome::kNotTested, why, colour::kRed);
    return false;
  }
  uint32_t left = 0;
  for (uint8_t s = 1; s < kSectorStates; ++s) left += f.Map.Total(static_cast<SectorState>(s));
  f.ReadBefore = e.Id.Capacity - left;
  if (f.ReadBefore != 0) {
    Text t("going on from ");
    t.Append(run.Options.MapPath != nullptr ? run.Options.MapPath : "the image's map").Append(": ");
    t.AppendNumber(f.ReadBefore).Append(" sectors read before, ").AppendNumber(left).Append(" left");
    ShowDriveLine(run.Screen, e.Id.Shown, t, colour::kWhite);
  }
  return true;
}

void ShowInterruption(DriveRun& run, const DriveEntry& e, const Text& what) {
  Text t("interrupted by ");
  t.Append(what).Append(": test ended");
  ShowDriveLine(run.Screen, e.Id.Shown, t, colour::kRed);
}

// Opens and tests one drive into entries[index]; false when it is a drive tested before under
// another name, whose entry is then left free.
bool TestOne(DriveRun& run, const char* name, DriveEntry* entries, uint8_t index) {
  DriveEntry& e = entries[index];
  DrivePort* port = nullptr;
  Text note;
  Text hint;
  Opening opening = run.Host.OpenDrive(name, e.Id, port, note, hint);
  const DriveEntry* before = opening == Opening::kOpen ? TestedBefore(entries, index, e.Id) : nullptr;
  if (before != nullptr) {
    Text same("the same drive as ");
    ShowDriveLine(run.Screen, e.Id.Shown, same.Append(before->Id.Device).Append(": tested once"), colour::kWhite);
    e.Id = Identity();  // the entry is free again; its open filled only this
    return false;
  }
  switch (opening) {
    case Opening::kNotADrive: LeaveUnopened(run, e, Outcome::kNotADrive, note); return true;
    case Opening::kNoDisc: LeaveUntested(run, e, Outcome::kNotTested, "no disc: nothing to test", colour::kYellow); return true;
    case Opening::kFailed: LeaveUnopened(run, e, Outcome::kNoAccess, note); return true;
    case Opening::kNoAccess:
      ShowDriveLine(run.Screen, e.Id.Shown, Describe(e.Id), colour::kWhite);
      LeaveUnopened(run, e, Outcome::kNoAccess, note);
      e.Note = hint;
      return true;
    case Opening::kOpen: break;
  }
  ShowDriveLine(run.Screen, e.Id.Shown, Describe(e.Id), colour::kWhite);
  if (!Testable(run, e)) return true;
  ShowDriveLine(run.Screen, e.Id.Shown, DescribeMedium(e.Id), colour::kWhite);
  e.Figures.Map.GrowInto(run.Host.MapRoom());
  if (run.Keeper != nullptr && !BeginKeeping(run, e)) return true;
  TestDrive(run.Screen, *port, PlanFor(run, e.Id), run.Stop, e.Figures);
  if (e.Figures.Halted == Halt::kNotKept) Unkept(run, run.Keeper->Why());
  Text what;
  run.Host.Interruption(what);
  NoteEnding(e, what);
  if (e.Result == Outcome::kInterrupted) ShowInterruption(run, e, what);
  return true;
}

uint8_t Worst(uint8_t a, uint8_t b) { return a > b ? a : b; }

void ShowCount(DriveRun& run, uint8_t count) {
  if (count == 0) return Diagnose(run.Host, run.Ways, run.Ways.NoDrive);
  Text t("testing ");
  t.AppendNumber(count).Append(count == 1 ? " drive" : " drives");
  ShowDone(run.Screen, t, colour::kWhite);
}

// Tests the drives named, or else every drive of the machine, until the run is interrupted;
// how many entries it filled.
uint8_t TestDrives(DriveRun& run, DriveEntry* entries, uint8_t room) {
  const DriveOptions& o = run.Options;
  if (room > kMostDrives) room = kMostDrives;
  uint8_t count = 0;
  Text name;
  if (o.DeviceCount != 0) {
    count = o.DeviceCount < room ? o.DeviceCount : room;
  } else {
    while (count < room && run.Host.DeviceName(count, name)) ++count;
  }
  ShowCount(run, count);
  uint8_t filled = 0;
  for (uint8_t i = 0; i < count && !run.Stop.Requested(); ++i) {
    if (o.DeviceCount == 0) run.Host.DeviceName(i, name);
    if (TestOne(run, o.DeviceCount != 0 ? o.Devices[i] : name.CStr(), entries, filled)) ++filled;
  }
  return filled;
}

RunFacts FactsOf(DriveRun& run) {
  RunFacts facts;
  facts.Version = VersionNumber();
  facts.Date = run.Started;
  facts.Kernel = run.Host.SystemName();
  facts.ZoneBytes = run.Options.ZoneMib * 1024 * 1024;
  facts.SeekStart = run.Options.SeekStart;
  facts.Scan = run.Options.Scan;
  facts.TimeLimitSeconds = run.Options.TimeLimitSeconds;
  return facts;
}

// Whether an output reached its file whole; the reason when not.
bool Delivered(DriveHost& host, Output which, bool whole, Text& reason) {
  Delivery delivery = host.CloseOutput(which, reason);
  if (delivery == Delivery::kRemoved) reason.Append("; file removed");
  return delivery == Delivery::kWhole && whole;
}

// False when the document did not reach its file whole, with the reason.
bool WriteDocument(DriveRun& run, Sink& out, const RunFacts& facts, const DriveEntry* entries, uint8_t count,
                   const Text& interruption, uint8_t code, Text& reason) {
  JsonWriter json(out);
  WriteJsonStart(json, facts);
  for (uint8_t i = 0; i < count; ++i) WriteJsonDrive(json, entries[i]);
  WriteJsonEnd(json, interruption, code);
  bool whole = json.Finish();
  return Delivered(run.Host, Output::kDocument, whole, reason);
}

uint8_t End(DriveHost& host, uint8_t code) {
  host.Exit(code);
  return code;
}

uint8_t WrongCommand(DriveHost& host, const Conventions& ways, const Text& error) {
  Diagnose(host, ways, error);
  if (ways.UsageLine != nullptr) host.Say(ways.UsageLine);
  host.Say(ways.HelpHint);
  return End(host, exit_code::kUsage);
}

// A map and an image are of one disc: one drive named, or the only one there is.
bool OneDrive(DriveHost& host, const DriveOptions& options, bool kept, Text& error) {
  Text name;
  uint8_t drives = options.DeviceCount;
  if (!kept) {
    error = "--map and --image are not kept on this system";
  } else if (drives == 0) {
    while (drives < 2 && host.DeviceName(drives, name)) ++drives;
    if (drives < 2) return true;
    error = "--map and --image keep one disc: name its DEVICE (this machine has several optical drives)";
  } else if (drives > 1) {
    error = "--map and --image keep one disc: name one DEVICE";
  } else {
    return true;
  }
  return false;
}

uint8_t Inform(DriveHost& host, const Conventions& ways, const DriveOptions& options) {
  if (options.Help) {
    PutString(host.Report(), ways.Usage);
  } else {
    Text t = VersionLine(ways.Program);
    t.AppendChar('\n');
    host.Report().Put(t.Data(), t.Length());
    PutString(host.Report(), kLicenceLines);
  }
  return End(host, host.FlushReport() ? 0 : exit_code::kOutput);
}

}  // namespace

uint8_t RunDriveProgram(DriveHost& host, const Conventions& ways, const char* const* words, int count,
                        DriveEntry* entries, uint8_t room, ReadKeeper* keeper) {
  DriveOptions options;
  Text error;
  if (!ways.Parse(words, count, host, options, error)) return WrongCommand(host, ways, error);
  if (options.Help || options.Version) return Inform(host, ways, options);
  bool keeping = options.MapPath != nullptr || options.ImagePath != nullptr;
  if (keeping && !OneDrive(host, options, keeper != nullptr, error)) return WrongCommand(host, ways, error);
  if (!keeping) keeper = nullptr;
  if (options.SavedCount != 0 && ways.Replay != nullptr) {
    return End(host, ways.Replay(host, ways.Program, ways.Style, options, entries, room));
  }
  Sink* document = nullptr;
  Sink* picture = nullptr;
  Text made[kOutputs];
  if (options.Json) document = host.CreateOutput(Output::kDocument, options.JsonPath, made[0], error);
  if ((!options.Json || document != nullptr) && options.PicturePath != nullptr) {
    picture = host.CreateOutput(Output::kPicture, options.PicturePath, made[1], error);
    if (picture == nullptr && document != nullptr) host.DiscardOutput(Output::kDocument);
  }
  if ((options.Json && document == nullptr) || (options.PicturePath != nullptr && picture == nullptr)) {
    Diagnose(host, ways, error);
    return End(host, exit_code::kOutput);
  }

  DriveRun run(host, ways, options, keeper);
  run.Started = StartedAt(host.Screen());
  if (options.JsonPath != nullptr && !(made[0] == options.JsonPath)) {
    ShowDone(run.Screen, Text(options.JsonPath).Append(" is there: JSON to ").Append(made[0]), colour::kYellow);
  }
  if (picture != nullptr && !(made[1] == options.PicturePath)) {
    ShowDone(run.Screen, Text(options.PicturePath).Append(" is there: picture to ").Append(made[1]), colour::kYellow);
  }
  uint8_t tested = TestDrives(run, entries, room);
  Text interruption;
  uint8_t code = RunExitCode(entries, tested, host.Interruption(interruption));
  if (run.Unkept) code = Worst(code, exit_code::kKept);
  if (!interruption.Empty() && (tested == 0 || entries[tested - 1].Result != Outcome::kInterrupted)) {
    ShowDone(run.Screen, Text("interrupted by ").Append(interruption), colour::kRed);
  }

  // The blank row that parts the status lines from the report is the screen's: standard output
  // holds the report alone.
  run.Screen.Screen.EndRow();
  Sink& report = host.Report();
  for (uint8_t i = 0; i < tested; ++i) WriteReport(report, entries[i], ways.Style);
  if (!host.FlushReport()) {
    Diagnose(host, ways, "the report could not be written whole");
    code = Worst(code, exit_code::kOutput);
  }
  RunFacts facts = FactsOf(run);
  if (picture != nullptr) {
    ways.Draw(*picture, facts, entries, tested);
    if (!Delivered(host, Output::kPicture, true, error)) {
      Diagnose(host, ways, Text("picture not written whole: ").Append(error));
      code = Worst(code, exit_code::kOutput);
    }
  }
  if (document != nullptr && !WriteDocument(run, *document, facts, entries, tested, interruption, code, error)) {
    Diagnose(host, ways, Text("JSON not written whole: ").Append(error));
    code = Worst(code, exit_code::kOutput);
  }
  return End(host, code);
}

}  // namespace korvo::drive
