// The fault sweep of korvo-drive: whole runs on the fake drive host (the zones, the scan, each
// with its document and picture; a saved run's report and a comparison; a scan kept in a map
// and an image, and one going on from them) once for every call of every kind they make,
// failing that call once and from then on, and each time what must hold whatever fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "drive/program.h"
#include "drive/record/zones.h"
#include "drive/saved_runs/document_reader.h"
#include "drive/saved_runs/kept_run.h"
#include "drive/saved_runs/map_file.h"
#include "platform/sim/status_lines.h"
#include "programs/korvo-drive/conventions.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::DriveCall;
using fakes::DriveFailure;
using fakes::FakeDrive;
using fakes::DriveFault;
using fakes::FakeDriveHost;
using Lines = std::vector<std::string>;

constexpr uint8_t kRoom = 8;  // the replay reads two runs into halves of it
constexpr uint32_t kZonesCapacity = 100000;
constexpr uint32_t kScanCapacity = 12000;
constexpr uint32_t kKeptCapacity = 640;
constexpr uint32_t kZoneSectors = 2048;  // --zone-size=4

// One korvo-drive command on a machine staged for it.
struct Scenario {
  const char* Name;
  std::vector<const char*> Words;
  void (*Stage)(FakeDriveHost& host);
  bool Keeps = false;  // the map and the image (--map, --image)
};

// Two drives, the first with a damaged place the zones meet, the second without a disc in it.
void StageZones(FakeDriveHost& host) {
  FakeDriveHost::Drive& d = host.AddDrive("/dev/sr0", kZonesCapacity);
  for (uint32_t s = 6500; s < 6510; ++s) d.Port.bad.insert(s);
  d.Port.flaky.insert(40000);
  host.AddDrive("/dev/sr1", kZonesCapacity).Opens = Opening::kNoDisc;
  host.files = {"earlier.txt"};
}

// A small disc read whole, damaged in one place; a document of that name there already.
void StageScan(FakeDriveHost& host) {
  FakeDriveHost::Drive& d = host.AddDrive("/dev/sr0", kScanCapacity);
  for (uint32_t s = 3000; s < 3040; ++s) d.Port.bad.insert(s);
  d.Port.read_ahead = 64;
  host.files = {"earlier.txt", "s.json"};
  host.saved["s.json"] = "not a document";
}

const Scenario kZones = {"zones", {"--zone-size=4", "--json=z.json", "--svg=z.svg"}, StageZones};
const Scenario kScan = {"scan", {"--scan", "--json", "s.json", "--svg=s.svg", "/dev/sr0"}, StageScan};

// The documents of clean runs of the two, saved for the replays.
const std::map<std::string, std::string>& SavedDocuments();

void StageSaved(FakeDriveHost& host) {
  for (const auto& [name, bytes] : SavedDocuments()) {
    host.files.insert(name);
    host.saved[name] = bytes;
  }
}

const Scenario kReport = {"report", {"--report=zones.json", "--svg=r.svg"}, StageSaved};
const Scenario kCompare = {"compare", {"--compare", "zones.json", "scan.json", "--svg=c.svg"}, StageSaved};
// The document to standard output, a stream that stays whatever becomes of it.
const Scenario kOut = {"stdout", {"--scan", "--json", "/dev/sr0"}, StageScan};

// A small disc damaged in more places than the map's own table holds, kept in a map and an
// image (small, since the fake host keeps a copy of the image at every save).
void StageKept(FakeDriveHost& host) {
  FakeDriveHost::Drive& d = host.AddDrive("/dev/sr0", kKeptCapacity);
  for (uint32_t s = 40; s < kKeptCapacity; s += 3) d.Port.bad.insert(s);
  host.files = {"earlier.txt"};
}
const Scenario kKept = {"kept", {"--map=d.map", "--image=d.iso", "--json=k.json", "/dev/sr0"}, StageKept, true};

// The map and the image a kept run left when it was interrupted.
const std::map<std::string, std::string>& LeftByAnInterrupt();
void StageGoingOn(FakeDriveHost& host) {
  StageKept(host);
  for (const auto& [name, bytes] : LeftByAnInterrupt()) host.saved[name] = bytes;
}
const Scenario kGoingOn = {"going on", {"--map=d.map", "--image=d.iso", "/dev/sr0"}, StageGoingOn, true};
const Scenario* const kScenarios[] = {&kZones, &kScan, &kOut, &kReport, &kCompare, &kKept, &kGoingOn};

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// What a run left: its exit, its screen and messages, its entries, its outputs, its files, and
// every call that failed in it.
struct Outcome {
  int Returned = -1;
  int ExitCode = -1;
  Lines Status;
  std::string Said;
  std::string Report;
  // The entries as the run left them, not copied: a copy of a map lent memory is another map.
  std::shared_ptr<DriveEntry[]> Entries;
  uint8_t Count = 0;  // entries filled (a run's; a replay's are not counted)
  std::vector<DriveFailure> Failures;
  std::set<std::string> Files;
  std::map<std::string, std::string> Saved;
  FakeDriveHost::Written Document;
  FakeDriveHost::Written Picture;
  std::vector<std::vector<bool>> ReadOk;  // by drive
  std::vector<std::vector<bool>> ReadFailed;
  std::vector<uint32_t> Capacities;
  std::string StagedMap;  // the map the run went on from
  std::string StagedImage;
  std::vector<FakeDriveHost::Kill> Kills;
  std::string SyncedImage;
};

void Run(const Scenario& s, FakeDriveHost& host, Outcome& out) {
  host.keeps = false;
  host.rewrites = false;
  host.faults.OnFailure = [&](const DriveFailure& call) {
    // A fault from then on can fail hundreds of reads: the first of each drive is enough.
    for (const DriveFailure& f : out.Failures)
      if (f.Kind == call.Kind && f.Code == call.Code && f.Letter == call.Letter && f.Name == call.Name) return;
    out.Failures.push_back(call);
  };
  for (FakeDriveHost::Drive& d : host.drives) {
    d.Port.read_ok.assign(d.Id.Capacity, false);
    d.Port.read_failed.assign(d.Id.Capacity, false);
  }
  std::shared_ptr<DriveEntry[]> entries(new DriveEntry[kRoom]);
  auto staged = host.saved.find("d.map");
  if (staged != host.saved.end()) out.StagedMap = staged->second;
  auto staged_image = host.saved.find("d.iso");
  if (staged_image != host.saved.end()) out.StagedImage = staged_image->second;
  KeptRun keeper(host, "korvo-drive");
  out.Returned = RunDriveProgram(host, kUnixConventions, s.Words.data(), static_cast<int>(s.Words.size()),
                                 entries.get(), kRoom, s.Keeps ? &keeper : nullptr);
  host.faults.OnFailure = nullptr;
  out.ExitCode = host.exit_code;
  out.Status = sim::StatusTexts(host.pc.Screen);
  out.Said = host.said;
  out.Report = host.report.text;
  out.Entries = entries;
  for (uint8_t i = 0; i < kRoom && !host.opened.empty(); ++i)
    if (!entries[i].Id.Device.Empty()) out.Count = static_cast<uint8_t>(i + 1);
  out.Files = host.files;
  out.Saved = std::move(host.saved);
  out.Document = host.document;
  out.Picture = host.picture;
  out.Kills = std::move(host.kills);
  out.SyncedImage = host.synced_image;
  for (const FakeDriveHost::Drive& d : host.drives) {
    out.ReadOk.push_back(d.Port.read_ok);
    out.ReadFailed.push_back(d.Port.read_failed);
    out.Capacities.push_back(d.Id.Capacity);
  }
}

// The lines of a status screen, each without its colour.
Lines Plain(const Lines& status) {
  Lines out;
  for (const std::string& s : status) out.push_back(s.substr(0, s.rfind('|')));
  return out;
}

const std::map<std::string, std::string>& SavedDocuments() {
  static const std::map<std::string, std::string> saved = [] {
    std::map<std::string, std::string> made;
    for (const auto& [scenario, name, path] :
         {std::tuple{&kZones, "zones.json", "z.json"}, std::tuple{&kScan, "scan.json", "s.json-1"}}) {
      FakeDriveHost host;
      scenario->Stage(host);
      Outcome out;
      Run(*scenario, host, out);
      made[name] = out.Saved[path];
    }
    return made;
  }();
  return saved;
}

const std::map<std::string, std::string>& LeftByAnInterrupt() {
  static const std::map<std::string, std::string> left = [] {
    FakeDriveHost host;
    StageKept(host);
    host.interrupt_code = 255;
    host.interrupt_after = 30;
    Outcome out;
    Run(kKept, host, out);
    return std::map<std::string, std::string>{{"d.map", out.Saved["d.map"]}, {"d.iso", out.Saved["d.iso"]}};
  }();
  return left;
}

// --- What must hold after every run.

bool Documented(int code) {
  for (int c : {0, 1, 3, 4, 5, 6, 7, 8, 129, 143, 255})
    if (code == c) return true;
  return false;
}

bool TakesTheDrive(int read_code) {
  return read_code == fakes::kSenseNotReady || read_code == fakes::kSenseUnitAttention ||
         read_code == fakes::kNoDevice;
}

// The least exit code a failed call calls for, given what kind of run it was.
int LeastCodeOf(const DriveFailure& f) {
  switch (f.Kind) {
    case DriveCall::kFlushReport:
    case DriveCall::kCreateOutput:
    case DriveCall::kWriteOutput:
    case DriveCall::kCloseOutput: return exit_code::kOutput;
    case DriveCall::kLoadFile: return exit_code::kSavedRun;
    case DriveCall::kDeviceName: return exit_code::kNoDrive;
    case DriveCall::kOpenDrive:
      return f.Code == EACCES || f.Code == EIO || f.Code == EBUSY ? exit_code::kNoAccess
             : f.Code == ENOMEDIUM                                ? exit_code::kNotTested
                                                                  : exit_code::kNoDrive;
    case DriveCall::kRead: return TakesTheDrive(f.Code) ? exit_code::kNotTested : 0;
    case DriveCall::kFileLength:
    case DriveCall::kOpenImage:
    case DriveCall::kWriteImage:
    case DriveCall::kSyncImage:
    case DriveCall::kBeginMap:
    case DriveCall::kFinishMap: return exit_code::kKept;
    case DriveCall::kLend: return 0;
    case DriveCall::kInterruption:
    case DriveCall::kProcessorTime: return 0;
  }
  return 0;
}

std::string Strerror(int code) { return code == fakes::kShortWrite ? std::strerror(ENOSPC) : std::strerror(code); }

const FakeDriveHost::Written& OutputOf(const Outcome& out, uint8_t letter) {
  return letter == fakes::LetterOf(Output::kDocument) ? out.Document : out.Picture;
}

// The exit code, and the words for each failure, where a user sees them.
void CheckEnding(const Outcome& clean, const Outcome& out, bool replay, Lines& problems) {
  if (out.Returned != out.ExitCode) problems.push_back("returned " + std::to_string(out.Returned) + " but exited with " + std::to_string(out.ExitCode));
  if (!Documented(out.ExitCode))
    problems.push_back("exit code " + std::to_string(out.ExitCode) + " is none that is documented");
  int interrupt = 0;
  for (const DriveFailure& f : out.Failures)
    if (f.Kind == DriveCall::kInterruption && interrupt == 0) interrupt = f.Code;
  if (interrupt != 0 && out.ExitCode != interrupt)
    problems.push_back("interrupted with " + std::to_string(interrupt) + " but exited with " + std::to_string(out.ExitCode));
  bool consequential = false;
  std::string screen;
  for (const std::string& s : Plain(out.Status)) screen += s + "\n";
  for (const DriveFailure& f : out.Failures) {
    int least = LeastCodeOf(f);
    consequential = consequential || f.Kind != DriveCall::kProcessorTime;
    if (interrupt == 0 && out.ExitCode < least)
      problems.push_back(std::string(fakes::DriveCallName(f.Kind)) + " failed but the exit code is " +
                         std::to_string(out.ExitCode));
    std::string words;
    switch (f.Kind) {
      case DriveCall::kFlushReport: words = "the report could not be written whole"; break;
      case DriveCall::kCreateOutput: words = "cannot create " + f.Name + ": " + Strerror(f.Code); break;
      case DriveCall::kWriteOutput:
      case DriveCall::kCloseOutput:
        words = std::string(f.Letter == fakes::LetterOf(Output::kDocument) ? "JSON" : "picture") +
                " not written whole: " + Strerror(f.Code);
        // Only the first failure of an output is its reason.
        for (const DriveFailure& g : out.Failures) {
          if (&g == &f) break;
          if (g.Letter == f.Letter && (g.Kind == DriveCall::kWriteOutput || g.Kind == DriveCall::kCloseOutput))
            words = "";
        }
        break;
      case DriveCall::kLoadFile:
        words = f.Code == fakes::kShortLoad ? f.Name + ": " : "cannot read " + f.Name + ": " + Strerror(f.Code);
        break;
      case DriveCall::kFileLength: words = "cannot read " + f.Name + ": " + Strerror(f.Code); break;
      case DriveCall::kBeginMap: words = "cannot write a map beside " + f.Name + ": " + Strerror(f.Code); break;
      case DriveCall::kOpenImage:
      case DriveCall::kWriteImage:
      case DriveCall::kSyncImage:
      case DriveCall::kFinishMap: words = "cannot write " + f.Name + ": " + Strerror(f.Code); break;
      default: break;
    }
    if (!words.empty() && !Has(out.Said, words) && !Has(screen, words))
      problems.push_back(std::string(fakes::DriveCallName(f.Kind)) + " failed and nothing says \"" + words + "\"");
  }
  if (interrupt != 0) {
    std::string what = interrupt == 143 ? "SIGTERM" : interrupt == 129 ? "SIGHUP" : "Ctrl-C";
    if (!Has(screen, "interrupted by " + what)) problems.push_back("interrupted and no line says by " + what);
  }
  // The report's "read" lines give each drive's count of sectors read.
  size_t at = 0;
  for (uint8_t i = 0; i < out.Count && !replay; ++i) {
    const DriveEntry& e = out.Entries[i];
    if (!Ran(e)) continue;
    at = out.Report.find("\n  read             ", at);
    if (at == std::string::npos) {
      problems.push_back(std::string("the report has no read line for ") + e.Id.Device.CStr());
      break;
    }
    at += 20;
    std::string said = out.Report.substr(at, out.Report.find(' ', at) - at);
    if (said != std::to_string(e.Figures.SectorsRead))
      problems.push_back("the report says " + said + " sectors read of " + e.Id.Device.CStr() + ", the entry " +
                         std::to_string(e.Figures.SectorsRead));
  }
  if (!consequential && out.ExitCode != clean.ExitCode)
    problems.push_back("only the processor time failed, yet the exit code is " + std::to_string(out.ExitCode));
}

// The sectors the map a run went on from puts in state.
std::vector<bool> StateBefore(const Outcome& out, SectorState state) {
  std::vector<bool> in_state(kKeptCapacity, false);
  if (out.StagedMap.empty()) return in_state;
  FakeDriveHost::Ranges room;
  auto staged = std::make_unique<DiscMap>();
  staged->GrowInto(&room);
  MapHead head;
  Text why;
  if (ReadMap(out.StagedMap.data(), static_cast<uint32_t>(out.StagedMap.size()), *staged, head, why) ==
      MapReading::kRead)
    for (uint32_t lba = 0; lba < kKeptCapacity; ++lba) in_state[lba] = staged->StateOf(lba) == state;
  return in_state;
}

// Each drive's entry against what happened on its drive.
void CheckDrives(const Outcome& out, Lines& problems) {
  bool interrupted = false;
  for (const DriveFailure& f : out.Failures) interrupted = interrupted || f.Kind == DriveCall::kInterruption;
  for (uint8_t i = 0; i < out.Count; ++i) {
    const DriveEntry& e = out.Entries[i];
    std::string device = e.Id.Device.CStr();
    size_t drive = device == "/dev/sr0" ? 0 : device == "/dev/sr1" ? 1 : 9;
    if (drive >= out.ReadOk.size()) continue;
    uint8_t letter = static_cast<uint8_t>('A' + drive);
    bool open_failed = false, taken = false;
    for (const DriveFailure& f : out.Failures) {
      if (f.Letter != letter) continue;
      open_failed = open_failed || f.Kind == DriveCall::kOpenDrive;
      taken = taken || (f.Kind == DriveCall::kRead && TakesTheDrive(f.Code));
    }
    // "tested": every phase ran to its end (an interrupt may still come after the last), or the
    // test's time ran out, which its note says.
    const DriveFigures& g = e.Figures;
    bool whole = g.Halted == Halt::kTimeLimit || g.Halted == Halt::kMapFull ||
                 ((g.Halted == Halt::kNone || g.Halted == Halt::kMapFull) && g.Access != AccessState::kNotReached &&
                  g.Access != AccessState::kCutShort && g.Burst.State != BurstState::kNotReached &&
                  g.Burst.State != BurstState::kCutShort);
    if (e.Result == drive::Outcome::kTested && (open_failed || taken || !whole))
      problems.push_back(device + " \"tested\" though " +
                         (open_failed ? "its open failed" : taken ? "its disc was taken" : "a phase did not end"));
    if (interrupted && g.Halted == Halt::kInterrupted && e.Result != drive::Outcome::kInterrupted)
      problems.push_back(device + " halted by the interrupt but its result is \"" + OutcomeName(e.Result) + "\"");
    if (taken && e.Result != drive::Outcome::kCutShort && e.Result != drive::Outcome::kInterrupted)
      problems.push_back(device + " lost its disc but its result is \"" + OutcomeName(e.Result) + "\"");
    if (!Ran(e)) continue;
    // Every sector the entry counts read was read whole: the zones' or the disc's, less what
    // the map holds as unreadable or not read.
    std::vector<bool> ok = out.ReadOk[drive];
    if (drive == 0 && !out.StagedMap.empty()) {
      std::vector<bool> before = StateBefore(out, SectorState::kRead);
      for (size_t lba = 0; lba < ok.size() && lba < before.size(); ++lba) ok[lba] = ok[lba] || before[lba];
    }
    std::vector<bool> claimed(ok.size(), false);
    if (g.Scan) {
      claimed.assign(ok.size(), true);
    } else {
      ZonePlan zones = PlaceZones(g.Capacity, kZoneSectors, 0);
      for (uint8_t z = 0; z < zones.Count; ++z)
        for (uint32_t s = zones.Zones[z].Start; s < zones.Zones[z].Start + zones.Zones[z].Sectors && s < ok.size(); ++s) claimed[s] = true;
    }
    // And every one it lists unreadable was in a read that failed.
    uint32_t read_but_unreadable = 0;
    std::vector<bool> unreadable_before = drive == 0 ? StateBefore(out, SectorState::kUnreadable) : std::vector<bool>();
    for (RangeKind kind : {RangeKind::kUnreadable, RangeKind::kNotRead}) {
      uint32_t at = 0;
      SectorRange r;
      while (g.NextRange(kind, at, r))
        for (uint32_t s = r.First; s <= r.Last() && s < claimed.size(); ++s) {
          claimed[s] = false;
          if (kind == RangeKind::kUnreadable && !out.ReadFailed[drive][s] && !(s < unreadable_before.size() && unreadable_before[s]))
            ++read_but_unreadable;
        }
    }
    if (read_but_unreadable != 0)
      problems.push_back(device + ": " + std::to_string(read_but_unreadable) + " sectors unreadable that no read failed on");
    uint32_t count = 0, unread = 0, first_unread = 0;
    for (size_t s = 0; s < claimed.size(); ++s) {
      if (!claimed[s]) continue;
      ++count;
      if (!ok[s] && unread++ == 0) first_unread = static_cast<uint32_t>(s);
    }
    if (unread != 0)
      problems.push_back(device + ": " + std::to_string(unread) + " sectors counted read that were not, from " +
                         std::to_string(first_unread));
    if (count != g.SectorsRead)
      problems.push_back(device + ": " + std::to_string(g.SectorsRead) + " sectors said read, " +
                         std::to_string(count) + " by its spans and its map");
  }
}

// An output is whole, kept and readable again only if nothing failed on it; else it is gone
// (or, on a stream, stays broken) and the run said so.
void CheckOutputs(const Outcome& out, Lines& problems) {
  for (Output which : {Output::kDocument, Output::kPicture}) {
    uint8_t letter = fakes::LetterOf(which);
    const FakeDriveHost::Written& w = OutputOf(out, letter);
    const char* name = which == Output::kDocument ? "document" : "picture";
    bool failed = false, created = false;
    for (const DriveFailure& f : out.Failures)
      if (f.Letter == letter &&
          (f.Kind == DriveCall::kCreateOutput || f.Kind == DriveCall::kWriteOutput || f.Kind == DriveCall::kCloseOutput))
        failed = true;
    created = w.host != nullptr && !w.path.empty();
    if (!created) continue;
    bool kept = out.Files.count(w.path) != 0 && w.made;
    if (w.made && !w.closed && !w.discarded && out.Files.count(w.path) != 0)
      problems.push_back(std::string("the ") + name + "'s file " + w.path + " made and never closed");
    if (failed && kept) problems.push_back(std::string("the ") + name + " " + w.path + " kept though a call on it failed");
    if (kept && which == Output::kPicture && (w.sink.text.rfind("<?xml", 0) != 0 || w.sink.text.size() < 7 || w.sink.text.compare(w.sink.text.size() - 7, 7, "</svg>\n") != 0))
      problems.push_back("the picture " + w.path + " kept is no whole picture");
    // On a stream, nothing is removed, and a failure is said without "file removed".
    bool stream = created && !w.made && out.Files.count(w.path) == 0 && w.host != nullptr && !w.sink.text.empty();
    std::string screen;
    for (const std::string& line : Plain(out.Status)) screen += line + "\n";
    if (stream && failed && Has(screen + out.Said, "file removed"))
      problems.push_back(std::string("the ") + name + " on a stream said removed");
    if (which != Output::kDocument || (!kept && !(stream && !failed))) continue;
    // A document kept holds the run as it ended: its exit code, every drive, each one's result.
    auto saved = out.Saved.find(w.path);
    if (kept && saved == out.Saved.end()) {
      problems.push_back("the document " + w.path + " kept but not readable");
      continue;
    }
    const std::string& bytes = kept ? saved->second : w.sink.text;
    SavedRun run;
    auto entries = std::make_unique<DriveEntry[]>(kRoom);
    uint8_t count = 0;
    Text detail;
    FakeDriveHost::Ranges room;
    Reading r = ReadDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), run, entries.get(),
                             kRoom, count, detail, &room);
    if (r != Reading::kRead) {
      problems.push_back("the document kept is refused: " + std::string(detail.CStr()));
      continue;
    }
    if (run.ExitCode != out.ExitCode)
      problems.push_back("the document says exit code " + std::to_string(run.ExitCode) + ", the run ended with " +
                         std::to_string(out.ExitCode));
    std::string what;
    for (const DriveFailure& f : out.Failures)
      if (f.Kind == DriveCall::kInterruption && what.empty())
        what = f.Code == 143 ? "SIGTERM" : f.Code == 129 ? "SIGHUP" : "Ctrl-C";
    if (what != run.Interrupted.CStr())
      problems.push_back("the document says interrupted by \"" + std::string(run.Interrupted.CStr()) + "\"");
    if (count != out.Count) problems.push_back("the document holds " + std::to_string(count) + " drives of " + std::to_string(out.Count));
    for (uint8_t i = 0; i < count && i < out.Count; ++i) {
      if (entries[i].Result != out.Entries[i].Result)
        problems.push_back(std::string("the document says \"") + OutcomeName(entries[i].Result) + "\" of " +
                           entries[i].Id.Device.CStr() + ", the run \"" + OutcomeName(out.Entries[i].Result) + "\"");
      if (entries[i].Figures.SectorsRead != out.Entries[i].Figures.SectorsRead)
        problems.push_back("the document's sectors read differ from the run's");
    }
  }
}

// Every map a kept run saved (at each save, what a kill would leave, and at its end) is read
// back, and every sector it says is read holds the disc's bytes in the image as it was synced
// then, and was read whole by the drive (in this run, or in the one it went on from).
void CheckKept(const Scenario& s, const Outcome& out, Lines& problems) {
  if (!s.Keeps) return;
  std::vector<std::pair<const std::string*, const std::string*>> states;
  for (const FakeDriveHost::Kill& k : out.Kills) states.push_back({&k.Map, k.ImageOpen ? &k.Image : &out.StagedImage});
  auto map = out.Saved.find("d.map");
  auto image = out.Saved.find("d.iso");
  // At its end: the image as last synced, or as it was when the run never opened it.
  if (map != out.Saved.end())
    states.push_back({&map->second, out.SyncedImage.empty() && image != out.Saved.end() ? &image->second : &out.SyncedImage});
  std::vector<bool> before = StateBefore(out, SectorState::kRead);
  FakeDriveHost::Ranges room;
  const std::vector<bool>& ok = out.ReadOk[0];
  for (const auto& [text_of, bytes_of] : states) {
    const std::string& text = *text_of;
    const std::string& bytes = *bytes_of;
    auto m = std::make_unique<DiscMap>();
    m->GrowInto(&room);
    MapHead head;
    Text why;
    if (ReadMap(text.data(), static_cast<uint32_t>(text.size()), *m, head, why) != MapReading::kRead) {
      problems.push_back("a map saved is refused read back: " + std::string(why.CStr()));
      continue;
    }
    if (head.Bytes != uint64_t{kKeptCapacity} * kSectorBytes) problems.push_back("a map saved of another size");
    uint32_t unkept = 0, unread = 0, first = 0;
    for (uint32_t lba = 0; lba < kKeptCapacity; ++lba) {
      if (m->StateOf(lba) != SectorState::kRead) continue;
      size_t at = size_t{lba} * kSectorBytes;
      bool kept = bytes.size() >= at + kSectorBytes && static_cast<uint8_t>(bytes[at]) == FakeDrive::ByteOf(lba, 0) &&
                  static_cast<uint8_t>(bytes[at + kSectorBytes - 1]) == FakeDrive::ByteOf(lba, kSectorBytes - 1);
      if (!kept && unkept++ == 0) first = lba;
      if (!ok[lba] && !before[lba]) ++unread;
    }
    if (unkept != 0)
      problems.push_back("a map saved says " + std::to_string(unkept) + " sectors read that the image does not hold, from " +
                         std::to_string(first));
    if (unread != 0) problems.push_back("a map saved says " + std::to_string(unread) + " sectors read that were never read");
  }
}

// Only the files there before and the outputs written whole; nothing of a failed one.
void CheckLeftovers(const Outcome& out, const std::set<std::string>& before, Lines& problems) {
  for (const std::string& name : out.Files) {
    if (before.count(name) != 0) continue;
    bool whole = false;
    for (const FakeDriveHost::Written* w : {&out.Document, &out.Picture})
      whole = whole || (w->path == name && w->closed && !w->removed && !w->discarded);
    if (!whole) problems.push_back("file " + name + " left that no whole output explains");
  }
  for (const std::string& name : before)
    if (out.Files.count(name) == 0) problems.push_back("file " + name + " of before the run is gone");
}

// The lines that name an output beside a file there: they follow what the last run left.
Lines Steady(const Lines& status) {
  Lines out;
  for (const std::string& s : Plain(status))
    if (!Has(s, " is there: ")) out.push_back(s);
  return out;
}

std::string SteadyReport(const std::string& report) {
  std::string out;
  size_t at = 0;
  while (at < report.size()) {
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(at, end - at);
    if (!Has(line, " is there: ")) out += line + "\n";
    at = end + 1;
  }
  return out;
}

// A map's lines of ranges.
std::string RangeLines(const std::string& map) {
  size_t at = map.find("#      pos");
  return at == std::string::npos ? map : map.substr(at);
}

// The same machine with what the run left, nothing failing: the clean run's screen and report.
void CheckNextRun(const Scenario& s, const Outcome& clean, const Outcome& first, Lines& problems) {
  FakeDriveHost host;
  s.Stage(host);
  host.files = first.Files;
  host.saved = first.Saved;
  Outcome next;
  Run(s, host, next);
  if (s.Keeps) {
    // It goes on from what the run left, and comes to the map a clean run comes to.
    if (next.ExitCode != clean.ExitCode) problems.push_back("the next run ends with " + std::to_string(next.ExitCode) + ": " + next.Said);
    auto a = next.Saved.find("d.map");
    auto b = clean.Saved.find("d.map");
    if (a == next.Saved.end() || b == clean.Saved.end() || RangeLines(a->second) != RangeLines(b->second))
      problems.push_back("the next run's map is not a clean run's");
    return;
  }
  if (next.ExitCode != clean.ExitCode) problems.push_back("the next run ends with " + std::to_string(next.ExitCode));
  Lines a = Steady(next.Status), b = Steady(clean.Status);
  if (a != b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    problems.push_back("the next run's screen has \"" + (i < a.size() ? a[i] : "") + "\" where a clean run's has \"" +
                       (i < b.size() ? b[i] : "") + "\"");
  }
  if (SteadyReport(next.Said) != SteadyReport(clean.Said)) problems.push_back("the next run says \"" + next.Said + "\"");
  if (next.Report != clean.Report) problems.push_back("the next run's report differs from a clean run's");
}

// The clean run of a scenario, and its calls.
struct Sweep {
  explicit Sweep(const Scenario& s) : Of(s) {
    CleanHost = std::make_unique<FakeDriveHost>();
    FakeDriveHost& host = *CleanHost;
    s.Stage(host);
    Before = host.files;
    // Where each output's writes begin and end.
    uint32_t nth = 0;
    uint8_t last = 0;
    host.faults.OnTake = [&](DriveCall kind, uint8_t letter) {
      if (kind != DriveCall::kWriteOutput) return;
      ++nth;
      if (letter != last) {
        if (nth > 1) OutputEdges.insert(nth - 1);
        OutputEdges.insert(nth);
      }
      last = letter;
    };
    Run(s, host, Clean);
    host.faults.OnTake = nullptr;
    if (nth > 0) OutputEdges.insert(nth);
    for (int k = 0; k < fakes::kDriveCalls; ++k) Calls[k] = host.faults.Calls(static_cast<DriveCall>(k));
    // A run whose reads fail from some read on scrapes until its time limit: many times the
    // calls of a clean run, and still an end.
    Budget = host.faults.Ticks() * 20 + 100000;
  }
  const Scenario& Of;
  std::unique_ptr<FakeDriveHost> CleanHost;  // what the clean run's entries lean on
  std::set<std::string> Before;
  Outcome Clean;
  uint32_t Calls[fakes::kDriveCalls] = {};
  std::set<uint32_t> OutputEdges;  // the first and last write of each output
  uint64_t Budget = 0;
};

const Sweep& SweepOf(const Scenario& s) {
  static std::map<const Scenario*, std::unique_ptr<Sweep>> sweeps;
  auto& made = sweeps[&s];
  if (!made) made = std::make_unique<Sweep>(s);
  return *made;
}

// One run of the sweep: which call fails, and how.
struct Row {
  DriveCall Kind;
  uint32_t At;
  int Code;
  bool FromThenOn;
  std::string Name(const Scenario& s) const {
    return std::string(s.Name) + ": " + fakes::DriveCallName(Kind) + " #" + std::to_string(At) + " " +
           std::to_string(Code) + (FromThenOn ? " from then on" : " once");
  }
};

// A write of an output that fails is told only when the output ends, so that every write in
// the middle of one takes the path the others take: of those, every tenth.
constexpr uint32_t kMiddleWrites = 10;

// Every call of the kind, once and from then on, its failures taken in turn (a kind of fewer
// calls than failures goes round its calls until each failure had its turn); every every-th.
std::vector<Row> Rows(const Sweep& sweep, DriveCall kind, uint32_t every = 1) {
  std::vector<Row> rows;
  std::vector<int> codes = fakes::FailuresOf(kind);
  uint32_t calls = sweep.Calls[static_cast<int>(kind)];
  if (calls == 0) return rows;
  size_t taken = 0;
  for (uint32_t i = 0; i < std::max<uint32_t>(calls, static_cast<uint32_t>(codes.size())); i += every) {
    uint32_t at = i % calls + 1;
    if (kind == DriveCall::kWriteOutput && every == 1 && i % kMiddleWrites != 0 && sweep.OutputEdges.count(at) == 0)
      continue;
    rows.push_back(Row{kind, at, codes[taken % codes.size()], false});
    rows.push_back(Row{kind, at, codes[(taken + 1) % codes.size()], true});
    ++taken;
  }
  return rows;
}

struct Tally {
  size_t Runs = 0;
  size_t NextRuns = 0;
  std::set<std::string> Listings;  // of the files left, each checked once by a next run
  uint64_t Failed[fakes::kDriveCalls] = {};
  Lines Problems;
};

void SweepRow(const Sweep& sweep, const Row& row, Tally& tally) {
  const Scenario& s = sweep.Of;
  FakeDriveHost host;
  s.Stage(host);
  host.faults.Budget = sweep.Budget;
  std::string name = row.Name(s);
  host.faults.OverBudget = [name] {
    std::fprintf(stderr, "%s: the run went on past its budget of calls; it would not end\n", name.c_str());
    std::abort();
  };
  host.faults.Add(DriveFault{row.Kind, row.At, row.Code, row.FromThenOn, 0});
  Outcome out;
  Run(s, host, out);
  for (int k = 0; k < fakes::kDriveCalls; ++k) tally.Failed[k] += host.faults.Failures(static_cast<DriveCall>(k));
  ++tally.Runs;
  Lines problems;
  bool replay = s.Stage == StageSaved;
  if (host.faults.Failures(row.Kind) == 0) problems.push_back("the call did not fail");
  CheckEnding(sweep.Clean, out, replay, problems);
  CheckDrives(out, problems);
  CheckOutputs(out, problems);
  CheckLeftovers(out, sweep.Before, problems);
  CheckKept(s, out, problems);
  std::string listing;
  for (const std::string& f : out.Files) listing += f + "\n";
  if (tally.Listings.insert(listing).second) {
    ++tally.NextRuns;
    CheckNextRun(s, sweep.Clean, out, problems);
  }
  for (const std::string& p : problems) tally.Problems.push_back(name + ": " + p);
}

void Report(const std::string& what, const Tally& tally, double seconds) {
  std::string failed;
  for (int k = 0; k < fakes::kDriveCalls; ++k)
    if (tally.Failed[k] != 0)
      failed += std::string(" ") + fakes::DriveCallName(static_cast<DriveCall>(k)) + " " + std::to_string(tally.Failed[k]);
  std::printf("%s: %zu runs and %zu next runs in %.1f s; calls failed:%s\n", what.c_str(), tally.Runs, tally.NextRuns,
              seconds, failed.c_str());
}

void ExpectNoProblems(const Tally& tally) {
  size_t shown = 0;
  for (const std::string& p : tally.Problems)
    if (++shown <= 40) ADD_FAILURE() << p;
  EXPECT_EQ(tally.Problems.size(), 0u);
}

void ExpectCleanRuns() {
  for (const Scenario* s : kScenarios) {
    const Sweep& sweep = SweepOf(*s);
    EXPECT_TRUE(sweep.Clean.Failures.empty()) << s->Name;
    Lines problems;
    CheckEnding(sweep.Clean, sweep.Clean, s->Stage == StageSaved, problems);
    CheckDrives(sweep.Clean, problems);
    CheckOutputs(sweep.Clean, problems);
    CheckLeftovers(sweep.Clean, sweep.Before, problems);
    CheckKept(*s, sweep.Clean, problems);
    for (const std::string& p : problems) ADD_FAILURE() << s->Name << " clean: " << p;
  }
}

class DriveFaultSweepTest : public testing::TestWithParam<int> {};

// Every call of one kind in every scenario; the whole sweep is every kind's test.
TEST_P(DriveFaultSweepTest, EveryCall) {
  ExpectCleanRuns();
  DriveCall kind = static_cast<DriveCall>(GetParam());
  auto start = std::chrono::steady_clock::now();
  Tally tally;
  std::string calls;
  for (const Scenario* s : kScenarios) {
    const Sweep& sweep = SweepOf(*s);
    calls += std::string(" ") + s->Name + " " + std::to_string(sweep.Calls[GetParam()]);
    for (const Row& row : Rows(sweep, kind)) SweepRow(sweep, row, tally);
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s: calls in a clean run:%s\n", fakes::DriveCallName(kind), calls.c_str());
  Report(fakes::DriveCallName(kind), tally, took.count());
  ExpectNoProblems(tally);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DriveFaultSweepTest, testing::Range(0, fakes::kDriveCalls), [](const auto& info) {
  return std::string(fakes::DriveCallName(static_cast<DriveCall>(info.param)));
});

// The quick path's share: every call of the kinds a run makes few of, every 37th of the others.
TEST(DriveFaultSampleTest, EveryThirtySeventhCall) {
  ExpectCleanRuns();
  auto start = std::chrono::steady_clock::now();
  Tally tally;
  for (const Scenario* s : kScenarios) {
    const Sweep& sweep = SweepOf(*s);
    auto began = std::chrono::steady_clock::now();
    for (int k = 0; k < fakes::kDriveCalls; ++k)
      for (const Row& row : Rows(sweep, static_cast<DriveCall>(k), sweep.Calls[k] > 100 ? 37 : 1))
        SweepRow(sweep, row, tally);
    std::chrono::duration<double> its = std::chrono::steady_clock::now() - began;
    std::printf("%s: %.1f s\n", s->Name, its.count());
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  Report("the sample", tally, took.count());
  ExpectNoProblems(tally);
}

}  // namespace
}  // namespace korvo::drive
