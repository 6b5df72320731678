/*
 * Runs RunDriveProgram from command line to exit code over a fake host with simulated drives, and
 * checks what comes out of it. The output goes four ways that the tests keep apart: status lines
 * on the screen, diagnostics in said, the report, and the JSON document. A run parses its words,
 * creates its outputs, tests the drives one after another into the caller's entries, then writes
 * the report and after it the document. Several tests depend on that order, since a run that stops
 * early must leave the later steps untouched.
 */
#include "drive/program.h"

#include <gtest/gtest.h>

#include <regex>

#include <string>
#include <vector>

#include "platform/sim/status_lines.h"
#include "programs/korvo-drive/conventions.h"
#include "programs/korvo-drive/unix_options.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::FakeDriveHost;

// Gives each test a host without drives and room for four entries; a test adds its drives before
// it calls Run. Tests that compare several runs make a fresh host for each, because a host gathers
// the text of its run.
class ProgramTest : public ::testing::Test {
 protected:
  // Passes no keeper, so these runs keep neither map nor image. The words are what follows the
  // program's name.
  int Run(std::vector<const char*> words, const Conventions& ways = kUnixConventions) {
    int code = RunDriveProgram(host, ways, words.data(), static_cast<int>(words.size()), entries, kRoom);
    EXPECT_EQ(code, host.exit_code) << "the program ends through its host with the code it returns";
    return code;
  }
  std::vector<std::string> Status() { return sim::StatusTexts(host.pc.Screen); }
  // Compares the whole line with its colour, which follows the bar: 15 is the white of plain
  // progress, 14 the yellow of a drive left untested or a changed file name, 4 the red of an
  // interruption.
  bool Shown(const std::string& line) {
    for (const std::string& s : Status())
      if (s == line) return true;
    return false;
  }

  static constexpr uint8_t kRoom = 4;
  FakeDriveHost host;
  // The run fills these in place, so a test can look at a drive's findings once Run has returned.
  DriveEntry entries[kRoom];
};

TEST_F(ProgramTest, ACommandLineThatMakesNoSenseTestsNothing) {
  struct Case {
    const Conventions& ways;
    std::vector<const char*> words;
    const char* said;
  } cases[] = {
      {kUnixConventions, {"--speed"},
       "korvo-drive: unknown option --speed\nUsage: korvo-drive [OPTION]... [DEVICE]...\nTry 'korvo-drive --help'.\n"},
      {kDosConventions, {"/ZONE", "0"},
       "KDRIVE: /ZONE wants a whole number of MiB from 1 to 1024\nTry 'KDRIVE /?'.\n"},
  };
  for (const Case& c : cases) {
    FakeDriveHost fresh;
    // With a drive present, an empty list of opened drives shows that the run ended at its command
    // line and not for want of something to test.
    fresh.AddDrive("/dev/sr0");
    std::vector<const char*> words = c.words;
    EXPECT_EQ(RunDriveProgram(fresh, c.ways, words.data(), static_cast<int>(words.size()), entries, kRoom),
              exit_code::kUsage);
    // The whole text is compared, so the DOS case also shows that no usage line is printed where
    // the conventions have none.
    EXPECT_EQ(fresh.said, c.said);
    EXPECT_TRUE(fresh.opened.empty());
    EXPECT_TRUE(fresh.report.text.empty());
  }
}

TEST_F(ProgramTest, HelpAndVersionGoToTheReportAndEndWithZero) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(host.report.text, kUnixUsage);
  FakeDriveHost dos;
  // In small letters on purpose: the DOS options are read in any case.
  const char* version[] = {"/version"};
  EXPECT_EQ(RunDriveProgram(dos, kDosConventions, version, 1, entries, kRoom), 0);
  // The GNU form: the name, the package and the version, then the copyright and the licence.
  EXPECT_EQ(dos.report.text.rfind("KDRIVE (Korvo) 0.39\nCopyright (c) ", 0), 0u) << dos.report.text;
  EXPECT_NE(dos.report.text.find("\nLicense MIT "), std::string::npos) << dos.report.text;
  EXPECT_TRUE(host.opened.empty() && dos.opened.empty());
}

TEST_F(ProgramTest, ADocumentThatCannotBeMadeEndsTheRunBeforeAnyDrive) {
  host.AddDrive("/dev/sr0");
  // The outputs are created before the first drive is opened, so that a long test is not run for a
  // document that has nowhere to go.
  host.document.refuse = true;
  EXPECT_EQ(Run({"--json", "old.json"}), exit_code::kOutput);
  EXPECT_EQ(host.said, "korvo-drive: cannot create old.json: Permission denied\n");
  EXPECT_TRUE(host.opened.empty());
}

// Each way a drive cannot be tested: its status lines, its diagnostic (a name that is no drive
// or a drive that cannot be opened), its result and the exit code.
TEST_F(ProgramTest, DrivesThatCannotBeTested) {
  struct Case {
    const char* what;
    Opening opens;
    // The state, the capacity and the sector size count only in the rows that open with kOpen.
    // They are checked in that order, so each such row is sound up to the check it is meant to
    // fail.
    DriveState state;
    bool capacity;
    uint32_t sector_bytes;
    // An open drive, or one without access, is first named in white; for a name that is no drive
    // and for a failed open, the diagnostic is all that is said.
    std::vector<std::string> lines;  // the status lines after the count
    const char* said;                // the diagnostic, apart from them
    const char* result;
    // What the entry keeps for the report. Without access this is the host's hint on what to do,
    // which replaces the reason once the diagnostic has given it.
    const char* note;
    int code;
  } cases[] = {
      {"not a drive", Opening::kNotADrive, DriveState::kDiscIn, true, 2048,
       {}, "korvo-drive: /dev/sr0: the host's reason\n", "not a drive", "the host's reason", 5},
      {"no access", Opening::kNoAccess, DriveState::kUnknown, true, 2048, {"/dev/sr0: KORVO TEST DVD|15"},
       "korvo-drive: /dev/sr0: the host's reason\n", "no access", "join the group", 4},
      {"no disc at the open", Opening::kNoDisc, DriveState::kUnknown, true, 2048,
       {"/dev/sr0: no disc: nothing to test|14"}, "", "not tested", "no disc: nothing to test", 3},
      {"open failed", Opening::kFailed, DriveState::kUnknown, true, 2048,
       {}, "korvo-drive: /dev/sr0: the host's reason\n", "no access", "the host's reason", 4},
      {"tray open", Opening::kOpen, DriveState::kTrayOpen, true, 2048,
       {"/dev/sr0: KORVO TEST DVD|15", "/dev/sr0: tray open: nothing to test|14"}, "", "not tested",
       "tray open: nothing to test", 3},
      {"no size", Opening::kOpen, DriveState::kDiscIn, false, 2048,
       {"/dev/sr0: KORVO TEST DVD|15", "/dev/sr0: the drive gives no size of its disc: nothing to test|14"}, "",
       "not tested", "the drive gives no size of its disc: nothing to test", 3},
      // A line longer than its row goes on in the next (its first row here); the report and the
      // document hold the whole note.
      {"sectors of another size", Opening::kOpen, DriveState::kDiscIn, true, 2352,
       {"/dev/sr0: KORVO TEST DVD|15", "/dev/sr0: the drive gives no capacity of 2048-byte sectors: nothing t|14"},
       "", "not tested", "the drive gives no capacity of 2048-byte sectors: nothing to test", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriveHost h;
    FakeDriveHost::Drive& d = h.AddDrive("/dev/sr0");
    d.Opens = c.opens;
    d.Id.State = c.state;
    d.Id.HasCapacity = c.capacity;
    d.Id.SectorBytes = c.sector_bytes;
    d.Note = "the host's reason";
    d.Hint = "join the group";
    const char* words[] = {"--json"};
    DriveEntry e[1];
    EXPECT_EQ(RunDriveProgram(h, kUnixConventions, words, 1, e, 1), c.code);
    std::vector<std::string> status = sim::StatusTexts(h.pc.Screen);
    // The drives are counted before the first is opened, so this line leads whatever becomes of
    // the drive.
    std::vector<std::string> expected = {"testing 1 drive|15"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(status, expected);
    EXPECT_EQ(h.said, c.said);
    EXPECT_NE(h.report.text.find(std::string("  result           ") + c.result + ": " + c.note + "\n"),
              std::string::npos)
        << h.report.text;
    EXPECT_NE(h.document.sink.text.find(std::string("\"result\": \"") + c.result + "\""), std::string::npos);
    // The document carries the code as it stood just before the document was written, which here
    // is also the code the run ends with.
    EXPECT_NE(h.document.sink.text.find("\"exit_code\": " + std::to_string(c.code)), std::string::npos);
  }
}

TEST_F(ProgramTest, TestsEveryDriveOfTheMachineAndTheWorstEndingWins) {
  host.AddDrive("/dev/sr0", 200000);
  FakeDriveHost::Drive& locked = host.AddDrive("/dev/sr1");
  locked.Opens = Opening::kNoAccess;
  locked.Note = "permission denied: join the cdrom group";
  locked.Hint = "permission denied: join the cdrom group (usermod -aG cdrom USER, then log in again) or run as root";
  // The first drive is tested in full, but the one without access still decides the exit code.
  EXPECT_EQ(Run({"--json", "out.json"}), exit_code::kNoAccess);
  EXPECT_EQ(host.opened, (std::vector<std::string>{"/dev/sr0", "/dev/sr1"}));
  EXPECT_EQ(host.document.path, "out.json");
  EXPECT_TRUE(host.document.closed);
  EXPECT_TRUE(Shown("testing 2 drives|15"));
  // 200000 sectors of 2048 bytes are 409600000 bytes, or 390.6 MiB.
  EXPECT_TRUE(Shown("/dev/sr0: DVD-ROM, 200000 sectors (390.6 MiB)|15"));
  EXPECT_TRUE(Shown("/dev/sr1: KORVO TEST DVD|15"));
  EXPECT_EQ(host.said, "korvo-drive: /dev/sr1: permission denied: join the cdrom group\n");
  EXPECT_EQ(entries[0].Result, Outcome::kTested);
  EXPECT_EQ(entries[0].Figures.ZoneCount, kZoneCount);
  // The report alone: the blank row before it is the screen's.
  EXPECT_EQ(host.report.text.rfind("/dev/sr0  KORVO TEST DVD\n", 0), 0u) << host.report.text;
  EXPECT_NE(host.report.text.find("  result           tested\n"), std::string::npos);
  EXPECT_NE(host.report.text.find("(usermod -aG cdrom USER, then log in again) or run as root\n"), std::string::npos);
  EXPECT_NE(host.document.sink.text.find("\"kernel\": \"Test 1.0\""), std::string::npos);
  // The default zone of 8 MiB, given in bytes: 8 * 1048576.
  EXPECT_NE(host.document.sink.text.find("\"zone_bytes\": 8388608"), std::string::npos);
}

TEST_F(ProgramTest, NamedDrivesOnlyAndNoDriveAtAll) {
  host.AddDrive("/dev/sr0");
  host.AddDrive("/dev/sr1");
  // The first drive of the machine is left alone once others are named. The host has no /dev/null,
  // and that one bad name sets the exit code although the other drive is tested.
  EXPECT_EQ(Run({"/dev/sr1", "/dev/null"}), exit_code::kNoDrive);
  EXPECT_EQ(host.opened, (std::vector<std::string>{"/dev/sr1", "/dev/null"}));
  EXPECT_EQ(host.said, "korvo-drive: /dev/null: no such block device\n");

  FakeDriveHost empty;
  const char* words[] = {"--json"};
  EXPECT_EQ(RunDriveProgram(empty, kDosConventions, nullptr, 0, entries, kRoom), exit_code::kNoDrive);
  // With no drive to count, the message goes out as a diagnostic and the screen gets no line at
  // all.
  EXPECT_TRUE(sim::StatusTexts(empty.pc.Screen).empty());
  EXPECT_EQ(empty.said, "KDRIVE: no CD unit found\n");
  FakeDriveHost none;
  EXPECT_EQ(RunDriveProgram(none, kUnixConventions, words, 1, entries, kRoom), exit_code::kNoDrive);
  // The entries still hold the findings of the first run above. The document goes by the number of
  // drives this run filled, so none of them shows up in it.
  EXPECT_NE(none.document.sink.text.find("\"drives\": []"), std::string::npos) << none.document.sink.text;
}

TEST_F(ProgramTest, ADocumentCutShortIsSaidAndEndsWithSix) {
  host.AddDrive("/dev/sr0", 100000);
  // The document can be created but does not reach its file whole. That is found out when the
  // output is closed, after the drive was tested and the report written, so the good result gives
  // way to the output's exit code.
  host.document.breaks = true;
  EXPECT_EQ(Run({"--json"}), exit_code::kOutput);
  // Without a FILE the document goes to standard output, which the fake records as "-".
  EXPECT_EQ(host.document.path, "-");
  EXPECT_EQ(host.said, "korvo-drive: JSON not written whole: No space left on device; file removed\n");
}

TEST_F(ProgramTest, AReportThatCannotBeWrittenEndsWithSix) {
  host.AddDrive("/dev/sr0", 100000);
  // The failure shows when the report is flushed, after the test itself went well; the exit code
  // is then raised to that of a failed output.
  host.report_breaks = true;
  EXPECT_EQ(Run({}), exit_code::kOutput);
  EXPECT_EQ(host.said, "korvo-drive: the report could not be written whole\n");
}

// A name that is taken is never written over: the document goes beside it, and says so.
TEST_F(ProgramTest, ADocumentWhoseNameIsTakenGoesBesideIt) {
  host.AddDrive("/dev/sr0", 100000);
  host.files = {"r.json", "r.json-1"};
  EXPECT_EQ(Run({"--json", "r.json"}), exit_code::kTested);
  // The numbers are tried upwards from the plain name: r.json and r.json-1 are taken, so r.json-2
  // is the first one free.
  EXPECT_EQ(host.document.path, "r.json-2");
  // Said before the drives are counted, hence the first status line.
  EXPECT_EQ(Status().front(), "r.json is there: JSON to r.json-2|14");
}

// An interrupt ends the test under way: that drive is marked, no other is begun, and the
// report and the document hold what was measured, with the interrupt's exit code.
TEST_F(ProgramTest, AnInterruptEndsTheRunWithWhatWasMeasured) {
  // The first case stops the run inside a drive's test, the second before a drive is opened. The
  // code is the host's own and becomes the exit code; 143 is the usual 128 plus 15 for SIGTERM.
  struct Case {
    uint8_t code;
    const char* what;
    size_t after;  // reads before it
    std::vector<std::string> opened;
    const char* line;
  } cases[] = {
      {143, "SIGTERM", 300, {"/dev/sr0"}, "/dev/sr0: interrupted by SIGTERM: test ended|4"},
      {255, "Ctrl-C", 0, {}, "interrupted by Ctrl-C|4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriveHost h;
    h.AddDrive("/dev/sr0", 200000);
    h.AddDrive("/dev/sr1", 200000);
    h.interrupt_code = c.code;
    h.interrupt_what = c.what;
    h.interrupt_after = c.after;
    const char* words[] = {"--json", "out.json"};
    DriveEntry e[2];
    EXPECT_EQ(RunDriveProgram(h, kUnixConventions, words, 2, e, 2), c.code);
    EXPECT_EQ(h.opened, c.opened);
    // The interruption is said once. A drive stopped during its test has it on its own line, and
    // the line without a drive's name comes only when the last entry does not already tell of it.
    EXPECT_EQ(sim::StatusTexts(h.pc.Screen).back(), c.line);
    EXPECT_NE(h.document.sink.text.find(std::string("\"interrupted\": \"") + c.what + "\""), std::string::npos);
    EXPECT_NE(h.document.sink.text.find("\"exit_code\": " + std::to_string(c.code)), std::string::npos);
    EXPECT_TRUE(h.document.closed);
    // Without an entry the report has no drive's section, so the checks below do not apply.
    if (c.after == 0) {
      EXPECT_NE(h.document.sink.text.find("\"drives\": []"), std::string::npos);
      continue;
    }
    EXPECT_NE(h.report.text.find(std::string("  result           interrupted: ") + c.what + "\n"), std::string::npos)
        << h.report.text;
    EXPECT_EQ(h.report.text.find("/dev/sr1"), std::string::npos) << "no drive begun after it";
    EXPECT_NE(h.document.sink.text.find("\"result\": \"interrupted\""), std::string::npos);
    EXPECT_NE(h.document.sink.text.find("\"timing\": \"timed\""), std::string::npos) << "the zones read before it";
    EXPECT_NE(h.document.sink.text.find("\"timing\": \"not read\""), std::string::npos) << "and those after";
    // The report says what was read, and shows as not measured what was not.
    EXPECT_TRUE(std::regex_search(h.report.text, std::regex(R"(  read             9568 of 65536 sectors in 2 of 16 zones)")))
        << h.report.text;
    // 9568 sectors of 2048 bytes are 18.7 MiB. They are more than two zones of 4096 sectors, so a
    // third was begun; its sectors count as read, but it is not among the 2 zones.
    EXPECT_NE(h.report.text.find("  unreadable       none in the 18.7 MiB read\n"), std::string::npos);
    EXPECT_NE(h.report.text.find("  access times     not reached\n  burst rate       -\n"), std::string::npos);
    EXPECT_NE(h.report.text.find("  too few zones\n"), std::string::npos) << "no verdict from the inner zones";
    // A phase that was not reached must not appear as a time of zero, which would read like a
    // measurement.
    EXPECT_EQ(h.report.text.find("0.00 ms"), std::string::npos);
  }
}

// A disc gone at the first read: the report names every span set out to read, none of them
// reached, nothing measured shown as a figure.
TEST_F(ProgramTest, ADiscGoneAtTheFirstReadShowsNothingMeasured) {
  FakeDriveHost::Drive& d = host.AddDrive("/dev/sr0", 200000);
  // The very first read finds the disc gone, so every later phase has nothing to show.
  d.Port.gone_after = 0;
  EXPECT_EQ(Run({"--scan", "/dev/sr0"}), exit_code::kNotTested);
  const std::string& r = host.report.text;
  // The sectors not read are given as a span with both ends included: 200000 sectors are 0 to
  // 199999.
  for (const char* line : {"  first access     -\n", "  scan             not reached\n", "  access times     not reached\n",
                           "  burst rate       -\n", "  read             0 of 200000 sectors, the whole disc\n",
                           "  not read         200000 sectors (not tried): 0-199999\n",
                           "  result           test ended: disc ejected or drive not ready during the test\n"}) {
    EXPECT_NE(r.find(line), std::string::npos) << line << r;
  }
}

// Two names of one drive (a link to it) test it once.
TEST_F(ProgramTest, ADriveUnderTwoNamesIsTestedOnce) {
  // Equal Unit values other than 0 mark two names as one drive; a Unit of 0 matches nothing. The
  // value is known only after the open, so the second name is opened too, and its entry is then
  // cleared and left out of the report.
  host.AddDrive("/dev/sr0", 100000).Id.Unit = 11 << 20;
  host.AddDrive("/dev/cdrom", 100000).Id.Unit = 11 << 20;
  EXPECT_EQ(Run({"/dev/sr0", "/dev/cdrom"}), exit_code::kTested);
  EXPECT_TRUE(Shown("/dev/cdrom: the same drive as /dev/sr0: tested once|15"));
  EXPECT_EQ(host.report.text.find("/dev/cdrom"), std::string::npos);
}

// A report of zones says how much of the disc it read, and how to read all of it, in each
// system's spelling.
TEST_F(ProgramTest, AReportOfZonesPointsToTheScan) {
  struct Case {
    const Conventions& ways;
    const char* name;
    const char* line;
  } cases[] = {
      {kUnixConventions, "/dev/sr0",
       "  read             65536 of 65536 sectors in 16 zones (--scan reads all 1000000)\n"},
      {kDosConventions, "D:",
       "  read             65536 of 65536 sectors in 16 zones (/SCAN reads all 1000000)\n"},
  };
  for (const Case& c : cases) {
    FakeDriveHost h;
    h.AddDrive(c.name);
    DriveEntry e[1];
    RunDriveProgram(h, c.ways, nullptr, 0, e, 1);
    EXPECT_NE(h.report.text.find(c.line), std::string::npos) << h.report.text;
    // 16 zones of 4096 sectors are 65536 sectors, and at 2048 bytes each that makes 128 MiB.
    EXPECT_NE(h.report.text.find("  unreadable       none in the 128.0 MiB read\n"), std::string::npos);
  }
}

TEST_F(ProgramTest, DrivesBeyondTheRoomForThemAreNotTested) {
  // Six drives against room for four: the count stops at the room, so the status line gives the
  // number to be tested and not the number present.
  for (int i = 0; i < 6; ++i) host.AddDrive("/dev/sr" + std::to_string(i), 100000);
  EXPECT_EQ(Run({}), exit_code::kTested);
  EXPECT_EQ(host.opened.size(), kRoom);
  EXPECT_TRUE(Shown("testing 4 drives|15"));
}

}  // namespace
}  // namespace korvo::drive
