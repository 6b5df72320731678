#include "drive/program.h"

#include "base/build_settings.h"
#include "console/console.h"
#include "drive/format.h"
#include "drive/measure.h"

namespace korvo::drive {

namespace {

struct DriveRun {
  DriveRun(DriveHost& host, const Conventions& ways, const DriveOptions& options)
      : Host(host), Ways(ways), Options(options), Screen(host.Screen()) {}

  DriveHost& Host;
  const Conventions& Ways;
  const DriveOptions& Options;
  StatusConsole Screen;
};

Text ProgramVersion() {
  return Text().AppendNumber(kVersionMajor).AppendChar('.').AppendTwoDigits(static_cast<uint16_t>(kVersionMinor));
}

void ShowLine(DriveRun& run, const Identity& id, const Text& rest, uint8_t colour) {
  Text t = id.Shown;
  t.Append(": ").Append(rest);
  ShowDone(run.Screen, t, colour);
}

void Refuse(DriveRun& run, DriveEntry& e, Outcome outcome, const Text& note, uint8_t colour) {
  e.Result = outcome;
  e.Note = note;
  ShowLine(run, e.Id, note, colour);
}

// The drive as it names itself, or as its driver knows it.
Text Describe(const Identity& id) {
  Text name = DriveName(id);
  if (!name.Empty()) return name;
  if (!id.Driver.Empty()) return Text("CD unit, ").Append(id.Driver);
  return "optical drive";
}

Text DescribeMedium(const Identity& id) {
  Text t;
  t.Append(id.HasProfile ? KindOfProfile(id.Profile).Name : "unknown medium");
  if (id.HasCapacity) {
    t.Append(", ").AppendNumber(id.Capacity).Append(" sectors (");
    AppendMebibytes(t, id.Capacity);
    t.AppendChar(')');
  }
  return t;
}

TestPlan PlanFor(const DriveOptions& options, const Identity& id) {
  TestPlan plan;
  plan.Device = id.Shown;
  plan.Capacity = id.Capacity;
  plan.ZoneSectors = options.ZoneMib * (1024 * 1024 / kSectorBytes);
  plan.BufferKib = id.HasCapabilities ? id.BufferKib : 0;
  plan.SeekStart = options.SeekStart;
  plan.Family = id.HasProfile ? KindOfProfile(id.Profile).Family : MediumFamily::kUnknown;
  return plan;
}

// Whether an open drive holds something to test; says why not.
bool Testable(DriveRun& run, DriveEntry& e) {
  const Identity& id = e.Id;
  if (id.State != DriveState::kDiscIn && id.State != DriveState::kUnknown) {
    Refuse(run, e, Outcome::kNotTested, Text(StateName(id.State)).Append(": nothing to test"), colour::kYellow);
    return false;
  }
  if (!id.HasCapacity) {
    Refuse(run, e, Outcome::kNotTested, "the drive gives no size of its disc: nothing to test", colour::kYellow);
    return false;
  }
  if (id.SectorBytes != kSectorBytes) {
    Refuse(run, e, Outcome::kNotTested, "the drive gives no capacity of 2048-byte sectors: nothing to test",
           colour::kYellow);
    return false;
  }
  return true;
}

void TestOne(DriveRun& run, const char* name, DriveEntry& e) {
  DrivePort* port = nullptr;
  Text note;
  Text hint;
  switch (run.Host.OpenDrive(name, e.Id, port, note, hint)) {
    case Opening::kNotADrive: return Refuse(run, e, Outcome::kNotADrive, note, colour::kRed);
    case Opening::kNoDisc: return Refuse(run, e, Outcome::kNotTested, "no disc: nothing to test", colour::kYellow);
    case Opening::kFailed: return Refuse(run, e, Outcome::kNoAccess, note, colour::kRed);
    case Opening::kNoAccess:
      ShowLine(run, e.Id, Describe(e.Id), colour::kWhite);
      ShowLine(run, e.Id, note, colour::kRed);
      e.Result = Outcome::kNoAccess;
      e.Note = hint;
      return;
    case Opening::kOpen: break;
  }
  ShowLine(run, e.Id, Describe(e.Id), colour::kWhite);
  if (!Testable(run, e)) return;
  ShowLine(run, e.Id, DescribeMedium(e.Id), colour::kWhite);
  TestDrive(run.Screen, *port, PlanFor(run.Options, e.Id), e.Figures);
  NoteEnding(e);
}

uint8_t Worst(uint8_t a, uint8_t b) { return a > b ? a : b; }

void ShowCount(DriveRun& run, uint8_t count) {
  if (count == 0) return ShowDone(run.Screen, run.Ways.NoDrive, colour::kRed);
  Text t("testing ");
  t.AppendNumber(count).Append(count == 1 ? " drive" : " drives");
  ShowDone(run.Screen, t, colour::kWhite);
}

// Tests the drives named, or else every drive of the machine; how many entries it filled.
uint8_t TestDrives(DriveRun& run, DriveEntry* entries, uint8_t capacity) {
  const DriveOptions& o = run.Options;
  uint8_t count = 0;
  Text name;
  if (o.DeviceCount != 0) {
    count = o.DeviceCount < capacity ? o.DeviceCount : capacity;
  } else {
    while (count < capacity && run.Host.DriveName(count, name)) ++count;
  }
  ShowCount(run, count);
  for (uint8_t i = 0; i < count; ++i) {
    if (o.DeviceCount == 0) run.Host.DriveName(i, name);
    TestOne(run, o.DeviceCount != 0 ? o.Devices[i] : name.CStr(), entries[i]);
  }
  return count;
}

// False when the document did not reach its file whole.
bool WriteDocument(DriveRun& run, Sink& out, const DriveEntry* entries, uint8_t count, uint8_t code) {
  RunFacts facts;
  facts.Version = ProgramVersion();
  facts.Kernel = run.Host.SystemName();
  facts.ZoneBytes = run.Options.ZoneMib * 1024 * 1024;
  facts.SeekStart = run.Options.SeekStart;
  JsonWriter json(out);
  WriteJsonStart(json, facts);
  for (uint8_t i = 0; i < count; ++i) WriteJsonDrive(json, entries[i]);
  WriteJsonEnd(json, code);
  bool whole = json.Finish();
  return run.Host.CloseDocument() && whole;
}

uint8_t End(DriveHost& host, uint8_t code) {
  host.Exit(code);
  return code;
}

uint8_t WrongCommand(DriveHost& host, const Conventions& ways, const Text& error) {
  host.Say(Text(ways.Program).Append(": ").Append(error));
  host.Say(ways.HelpHint);
  return End(host, exit_code::kUsage);
}

uint8_t Inform(DriveHost& host, const Conventions& ways, const DriveOptions& options) {
  if (options.Help) {
    PutString(host.Report(), ways.Usage);
  } else {
    Text t(ways.Program);
    t.AppendChar(' ').Append(ProgramVersion()).AppendChar('\n');
    host.Report().Put(t.Data(), t.Length());
  }
  host.FlushReport();
  return End(host, 0);
}

}  // namespace

uint8_t RunDriveProgram(DriveHost& host, const Conventions& ways, const char* const* words, int count,
                        DriveEntry* entries, uint8_t capacity) {
  DriveOptions options;
  Text error;
  if (!ways.Parse(words, count, options, error)) return WrongCommand(host, ways, error);
  if (options.Help || options.Version) return Inform(host, ways, options);
  Sink* document = nullptr;
  if (options.Json) {
    document = host.CreateDocument(options.JsonPath, error);
    if (document == nullptr) {
      host.Say(Text(ways.Program).Append(": ").Append(error));
      return End(host, exit_code::kOutput);
    }
  }

  DriveRun run(host, ways, options);
  uint8_t tested = TestDrives(run, entries, capacity);
  uint8_t code = tested == 0 ? exit_code::kNoDrive : exit_code::kTested;
  for (uint8_t i = 0; i < tested; ++i)
    code = Worst(code, ExitCodeOf(entries[i].Result, entries[i].Figures.UnreadableCount));

  Sink& report = host.Report();
  report.Put("\n", 1);
  for (uint8_t i = 0; i < tested; ++i) WriteReport(report, entries[i], *ways.Glyphs);
  host.FlushReport();
  if (document != nullptr && !WriteDocument(run, *document, entries, tested, code)) {
    ShowDone(run.Screen, "the JSON document could not be written whole", colour::kRed);
    code = exit_code::kOutput;
  }
  return End(host, code);
}

}  // namespace korvo::drive
