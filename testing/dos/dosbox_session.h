// DOS tests: one DOSBox session run from the host, whose DOS and CD-ROM extensions were written
// by others. C: is a folder the test stages (the current folder of the run), D: onwards the
// disc images in order, G: a folder with the programs, the input and the results. The
// configuration comes from testing/dos/dosbox-conf.sh, as the scripts' does.
#pragma once

#include <ctype.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/shared/scratch.h"

namespace korvo::dos::testing {

struct DosboxSession {
  korvo::testkit::ScratchDir scratch;
  std::vector<std::string> Programs;  // host files copied to G: under their own names
  std::vector<std::string> Images;    // D:, E:, ... side by side, as the extensions want them
  std::string Floppy;                 // a floppy image mounted as A:
  std::string Disc;                   // a host folder as the CD unit D:, in place of an image
  std::string Meanwhile;              // a shell command run on the host beside DOSBox, in scratch
  std::string Program;                // a program of G: and its arguments
  // Commands run one after the other in place of Program, each with its redirections; the
  // exit code of each goes to G:\NAME.RC (StepExit).
  std::vector<std::pair<std::string, std::string>> Steps;
  std::string Input = "\r\n";         // its standard input, from G:\INPUT.TXT unless Keyboard
  bool Keyboard = false;              // standard input stays the keyboard
  bool Redirect = false;              // standard output to G:\OUT.TXT
  bool ReadOnlyC = false;             // C: on a read-only bind mount (needs root)
  std::string Keys;                   // typed before the run by KEYSTUFF.EXE; "^" is Ctrl-C, "~" Enter
  std::string Before;                 // a program of G: and its arguments, run first
  int Seconds = 60;

  std::string C() const { return scratch / "c"; }
  std::string G() const { return scratch / "g"; }

  struct Result {
    int Exit = -1;  // -1: no exit code recorded
    std::string Screen;  // the text page after the run: 25 rows of 80 characters and attributes
    std::string Output;  // G:\OUT.TXT
    std::string Dosbox;  // DOSBox's own messages, for a failure's report
  };

  // The run, then its exit code through a ladder to a file (DOSBox's own exit status is
  // always 0), then the screen. Too long for the autoexec section, so a batch file of its own.
  std::string Batch() const {
    std::ostringstream bat;
    bat << "@echo off\r\nc:\r\n";
    if (!Keys.empty()) bat << "G:\\KEYSTUFF.EXE " << Keys << "\r\n";
    if (!Before.empty()) bat << "G:\\" << Before << "\r\n";
    if (Steps.empty()) {
      bat << "G:\\" << Program << (Keyboard ? "" : " < G:\\INPUT.TXT") << (Redirect ? " > G:\\OUT.TXT" : "")
          << "\r\ncall G:\\EXIT.BAT RC\r\n";
    }
    for (const auto& [name, command] : Steps) bat << command << "\r\ncall G:\\EXIT.BAT " << name << "\r\n";
    bat << "g:\r\nSCRDUMP.EXE\r\nexit\r\n";
    return bat.str();
  }

  // The exit code of the command before it, to G:\%1.RC.
  static std::string ExitLadder() {
    std::ostringstream bat;
    bat << "@echo off\r\n";
    for (int n = 255; n >= 0; --n) bat << "if errorlevel " << n << " goto code" << n << "\r\n";
    for (int n = 255; n >= 0; --n) bat << ":code" << n << "\r\necho " << n << "> G:\\%1.RC\r\ngoto end\r\n";
    bat << ":end\r\n";
    return bat.str();
  }

  // A step's exit code; -1 when none was recorded.
  int StepExit(const std::string& name) const {
    std::string rc = korvo::testkit::ReadAll(G() + "/" + name + ".RC");
    return !rc.empty() && isdigit(static_cast<unsigned char>(rc[0])) ? std::stoi(rc) : -1;
  }

  Result Run() const {
    using korvo::testkit::Quote;
    Result result;
    std::filesystem::create_directories(C());
    std::filesystem::create_directories(G());
    std::vector<std::string> programs = Programs;
    programs.push_back(KORVO_SCREEN_DUMP);
    programs.push_back(KORVO_KEY_STUFFER);
    for (const std::string& p : programs)
      std::filesystem::copy_file(p, G() + "/" + std::filesystem::path(p).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    korvo::testkit::WriteFile(G() + "/INPUT.TXT", Input);
    korvo::testkit::WriteFile(G() + "/RUN.BAT", Batch());
    korvo::testkit::WriteFile(G() + "/EXIT.BAT", ExitLadder());
    std::string conf = Quote(std::string(KORVO_SOURCE_DIR) + "/testing/dos/dosbox-conf.sh") + " --mount c " +
                       Quote(C()) + " --mount g " + Quote(G());
    for (size_t i = 0; i < Images.size(); ++i)
      conf += std::string(" --image ") + static_cast<char>('d' + i) + " " + Quote(Images[i]);
    if (!Floppy.empty()) conf += " --floppy a " + Quote(Floppy);
    if (!Disc.empty()) conf += " --cdrom d " + Quote(Disc);
    conf += " 'G:\\RUN.BAT' >" + Quote(scratch / "dosbox.conf");
    if (korvo::testkit::RunQuiet({"sh", "-c", conf}) != 0) {
      ADD_FAILURE() << "no DOSBox configuration:\n" << conf;
      return result;
    }
    std::string dosbox = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=" + Quote(scratch.Path()) +
                         " timeout -k 5 " + std::to_string(Seconds) + " dosbox -conf " +
                         Quote(scratch / "dosbox.conf") + " >" + Quote(scratch / "dosbox.log") + " 2>&1";
    if (ReadOnlyC) {
      dosbox = "unshare --mount --propagation private sh -c " +
               Quote("mount --bind " + Quote(C()) + " " + Quote(C()) + " && mount -o remount,bind,ro " +
                     Quote(C()) + " && " + dosbox);
    }
    if (!Meanwhile.empty()) {
      dosbox = "cd " + Quote(scratch.Path()) + " && { (" + Meanwhile + ") & } && watcher=$! && " + dosbox +
               "; status=$?; kill $watcher 2>/dev/null; wait; exit $status";
    }
    int status = korvo::testkit::RunQuiet({"sh", "-c", dosbox});
    result.Dosbox = korvo::testkit::ReadAll(scratch / "dosbox.log");
    if (status != 0) {
      ADD_FAILURE() << "DOSBox ended with " << status << ":\n" << dosbox << "\n" << result.Dosbox;
      return result;
    }
    if (Steps.empty()) {
      result.Exit = StepExit("RC");
      if (result.Exit < 0) ADD_FAILURE() << "no exit code; DOSBox said:\n" << result.Dosbox;
    }
    result.Screen = korvo::testkit::ReadAll(G() + "/SCREEN.BIN");
    result.Output = korvo::testkit::ReadAll(G() + "/OUT.TXT");
    return result;
  }
};

// --- The text screen: 25 rows of 80 cells, a character and an attribute each.

struct ScreenRow {
  std::string Text;
  std::vector<uint8_t> Attributes;
};

inline std::vector<ScreenRow> Rows(const std::string& dump) {
  std::vector<ScreenRow> rows;
  for (size_t r = 0; r < dump.size() / 160; ++r) {
    ScreenRow row;
    for (size_t c = 0; c < 80; ++c) {
      row.Text += dump[r * 160 + c * 2];
      row.Attributes.push_back(static_cast<uint8_t>(dump[r * 160 + c * 2 + 1]));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace korvo::dos::testing
