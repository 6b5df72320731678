// Whole runs of the real program on disc images mounted with fuseiso in a mount namespace of
// their own: the log line by line, the screen on a pseudo-terminal and through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/shared/expected_run.h"
#include "testing/linux/staged_machine.h"
#include "base/build_settings.h"
#include "testing/linux/tmux.h"

namespace korvo::linux_pc {
namespace {

using namespace testing;  // NOLINT: the shared expectations
using testing::HaveProgram;
using testing::RunQuiet;
using testing::ScratchDir;
using testing::WriteFile;

const std::string kWithDiscs = std::string(KORVO_SOURCE_DIR) + "/scripts/with-discs.sh";
constexpr int kRunMs = 60000;

int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

std::string Today() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char text[32];
  snprintf(text, sizeof text, "%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

// Mixed-case Rock Ridge names, a hidden folder (walked), a dot file (a document, not hidden:
// files carry the archive bit), an empty folder and a file with the ISO hidden flag, which
// fuseiso lists like any other.
bool MakeSecond(const ScratchDir& scratch, Disc& disc) {
  std::string tree = scratch / "second";
  WriteFile(tree + "/INFO.TXT", "second disc\n");
  WriteFile(tree + "/.profile", "p\n");
  WriteFile(tree + "/Maps/North/big.bin", std::string(123457, 'z'));
  WriteFile(tree + "/Maps/South/small.txt", "hi\n");
  WriteFile(tree + "/Tools/run.bat", "t\n");
  WriteFile(tree + "/Tools/secret.dat", "secret\n");
  WriteFile(tree + "/.cache/tmp.txt", "c\n");
  std::filesystem::create_directories(tree + "/Empty");
  disc.Image = scratch / "second.iso";
  disc.Abstract = Padded("INFO.TXT");
  disc.Folders = 6;    // Maps, North, South, Tools, .cache, Empty
  disc.Documents = 8;  // label, INFO.TXT, .profile, big.bin, small.txt, run.bat, secret.dat, tmp.txt
  disc.Largest = "Maps\\North\\big.bin";
  disc.LargestSize = 123457;
  return RunQuiet({"genisoimage", "-quiet", "-R", "-V", "SECONDDISC2", "-abstract", "INFO.TXT", "-hidden",
                   "secret.dat", "-o", disc.Image, tree}) == 0;
}

// The kernel's cdrom.c version where the kernel has one, else what DOSBox answers.
std::string ExpectedVersion() {
  std::smatch m;
  std::string info = ReadAll("/proc/sys/dev/cdrom/info");
  if (!std::regex_search(info, m, std::regex(R"(cdrom\.c (\d{1,3})\.(\d{1,3}))"))) return "2.23";
  return std::to_string(std::stoul(m[1].str())) + "." + std::to_string(std::stoul(m[2].str()));
}


// --- Running the program through with-discs.sh.

std::vector<std::string> Command(const std::vector<Disc>& discs) {
  std::vector<std::string> argv = {kWithDiscs};
  for (const Disc& d : discs) argv.push_back(d.Image);
  argv.push_back("--");
  argv.push_back(KORVO_BINARY);
  return argv;
}

[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::string& folder, const std::string& errors) {
  int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err < 0 || chdir(folder.c_str()) != 0) _exit(120);
  dup2(err, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(121);
}

// The child's group is killed when a failed check leaves it running.
struct Child {
  pid_t Pid = -1;
  int Fd = -1;
  ~Child() {
    if (Pid > 0) {
      kill(-Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Fd >= 0) close(Fd);
  }
  // The exit code, or -1 for a crash or a run that did not end within ms.
  int Wait(int ms) {
    int64_t deadline = NowMs() + ms;
    int status = 0;
    while (waitpid(Pid, &status, WNOHANG) == 0) {
      if (NowMs() > deadline) return -1;
      usleep(5000);
    }
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Running() { return waitpid(Pid, nullptr, WNOHANG) == 0; }
};

// Reads into got until done says so, the other end closes, or ms pass.
template <typename Done>
void ReadUntil(int fd, std::string& got, int ms, Done done) {
  int64_t deadline = NowMs() + ms;
  while (!done(got)) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return;
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return;  // a pseudo-terminal says EIO once the child is gone
    got.append(chunk, static_cast<size_t>(n));
  }
}

struct Outcome {
  int Status = -1;
  std::string Screen;
  int64_t Ms = 0;
};

// Standard input /dev/null, the screen to a pipe.
Outcome RunOnPipe(const std::vector<Disc>& discs, const std::string& folder, const std::string& errors) {
  Outcome o;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return o;
  int64_t start = NowMs();
  Child child;
  child.Pid = fork();
  if (child.Pid == 0) {
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    Exec(Command(discs), folder, errors);
  }
  close(out[1]);
  child.Fd = out[0];
  if (child.Pid < 0) return o;
  ReadUntil(child.Fd, o.Screen, kRunMs, [](const std::string&) { return false; });
  o.Status = child.Wait(5000);
  o.Ms = NowMs() - start;
  return o;
}

// --- A terminal of 80 x 25 cells that keeps what the program draws.

class Terminal {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kDefault = 39;

  struct Cell {
    std::string Glyph = " ";
    int Sgr = kDefault;
  };
  using Row = std::vector<Cell>;
  // A block was written: the row as it then stood.
  struct Drawing {
    bool Open = false;  // blue block; else black
    int Row = 0;
    int StartColumn = 0;  // where the writing began after the last cursor move
    int BlockColumn = 0;
    std::vector<Cell> Cells;
  };

  Terminal() : screen_(kRows, Row(kColumns)) {}

  void Feed(const std::string& bytes) {
    pending_ += bytes;
    size_t at = 0;
    while (at < pending_.size()) {
      size_t used = Consume(pending_, at);
      if (used == 0) break;  // an incomplete sequence: wait for more
      at += used;
    }
    pending_.erase(0, at);
  }

  std::string RowText(int row) const {
    std::string t;
    for (const Cell& c : screen_[row - 1]) t += c.Glyph;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }

  const std::vector<Drawing>& Drawings() const { return drawings_; }
  const std::vector<std::string>& Unexpected() const { return unexpected_; }
  const std::vector<Row>& FirstScreen() const { return first_screen_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

 private:
  static constexpr char kBlock[] = "\xe2\x96\x88";

  // Bytes used from text at at, or 0 when the sequence there is not complete.
  size_t Consume(const std::string& text, size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == 0x1b) return Escape(text, at);
    if (c == 0xe2) {
      if (text.size() - at < 3) return 0;
      if (text.compare(at, 3, kBlock) == 0) {
        Put(kBlock);
      } else {
        unexpected_.push_back("UTF-8 byte 0xe2");
      }
      return 3;
    }
    if (c == '\r') {
      Moved();
      column_ = 1;
    } else if (c == '\n') {
      Moved();
      LineFeed();
    } else if (c >= 0x20 && c < 0x7f) {
      Put(std::string(1, static_cast<char>(c)));
    } else {
      unexpected_.push_back("byte " + std::to_string(c));
    }
    return 1;
  }

  size_t Escape(const std::string& text, size_t at) {
    if (text.size() - at < 2) return 0;
    if (text[at + 1] != '[') {
      unexpected_.push_back("ESC " + text.substr(at + 1, 1));
      return 2;
    }
    size_t end = at + 2;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) ++end;
    if (end >= text.size()) return 0;
    std::vector<int> params;
    std::stringstream list(text.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(list, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
    int n = params.empty() || params[0] == 0 ? 1 : params[0];
    char final_byte = text[end];
    switch (final_byte) {
      case 'm':
        if (params.empty()) params.push_back(0);
        for (int p : params) {
          if (p == 0 || p == 39) {
            sgr_ = kDefault;
          } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            sgr_ = p;
          } else {
            unexpected_.push_back("SGR " + std::to_string(p));
          }
        }
        break;
      case 'A':
        Moved();
        row_ = std::max(1, row_ - n);
        break;
      case 'B':
        Moved();
        row_ = std::min(kRows, row_ + n);
        break;
      case 'C':
        Moved();
        column_ = std::min(kColumns, column_ + n);
        break;
      case 'D':
        Moved();
        column_ = std::max(1, column_ - n);
        break;
      case 'H':
        Moved();
        row_ = std::clamp(params.size() > 0 && params[0] > 0 ? params[0] : 1, 1, kRows);
        column_ = std::clamp(params.size() > 1 && params[1] > 0 ? params[1] : 1, 1, kColumns);
        break;
      case 'J':
        if (params.size() == 1 && params[0] == 2) {
          screen_.assign(kRows, Row(kColumns));
        } else {
          unexpected_.push_back("erase " + text.substr(at, end + 1 - at));
        }
        break;
      default:
        unexpected_.push_back("sequence " + text.substr(at + 1, end - at));
    }
    return end + 1 - at;
  }

  void Moved() {
    wrap_ = false;
    start_column_ = 0;
  }

  void LineFeed() {
    if (row_ < kRows) {
      ++row_;
    } else {
      screen_.erase(screen_.begin());
      screen_.push_back(Row(kColumns));
    }
  }

  void Put(const std::string& glyph) {
    if (wrap_) {
      column_ = 1;
      LineFeed();
      wrap_ = false;
    }
    if (start_column_ == 0) start_column_ = column_;
    screen_[row_ - 1][column_ - 1] = Cell{glyph, sgr_};
    if (glyph == kBlock) {
      if (sgr_ != 34 && sgr_ != 30) unexpected_.push_back("block in SGR " + std::to_string(sgr_));
      if (drawings_.empty()) first_screen_ = screen_;
      const Row& row = screen_[row_ - 1];
      drawings_.push_back({sgr_ == 34, row_, start_column_, column_, Row(row.begin(), row.begin() + column_)});
    }
    if (column_ < kColumns) {
      ++column_;
    } else {
      wrap_ = true;
    }
  }

  std::vector<Row> screen_;
  std::vector<Row> first_screen_;
  std::vector<Drawing> drawings_;
  std::vector<std::string> unexpected_;
  std::string pending_;
  int row_ = 1;
  int column_ = 1;
  int sgr_ = kDefault;
  int start_column_ = 0;
  bool wrap_ = false;
};

// The foreground codes of the sixteen colours.
int Sgr(int colour) {
  constexpr int kCodes[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  return kCodes[colour];
}

std::string Glyphs(const std::vector<Terminal::Cell>& cells, size_t from, size_t to) {
  std::string t;
  for (size_t i = from; i < to && i < cells.size(); ++i) t += cells[i].Glyph;
  return t;
}

// A drawn status line: the stamp and its blank in light blue, the message in its colour, the
// block last.
void ExpectDrawn(const Terminal::Drawing& d, const Step& step, const std::string& where) {
  const std::vector<Terminal::Cell>& cells = d.Cells;
  std::smatch m;
  std::string start = Glyphs(cells, 0, 12);
  size_t length = std::regex_search(start, m, std::regex("^" + kStamp + " ")) ? m.length(0) : 0;
  ASSERT_GT(length, 0u) << where << ": no time stamp in \"" << Glyphs(cells, 0, cells.size()) << "\"";
  ASSERT_EQ(Glyphs(cells, length, cells.size() - 1), step.Message) << where;
  auto colours = [&](size_t from, size_t to) {
    std::vector<int> codes;
    for (size_t i = from; i < to; ++i) codes.push_back(cells[i].Sgr);
    return codes;
  };
  EXPECT_EQ(colours(0, length), std::vector<int>(length, 94)) << where << ": the stamp";
  size_t end = cells.size() - 1;
  EXPECT_EQ(colours(length, end), std::vector<int>(end - length, Sgr(step.Colour)))
      << where << ": \"" << step.Message << "\" in colour " << step.Colour;
}

// The bytes the run drew, drawn again by tmux, a real terminal of the same size: each row shows
// the text the model shows, each status line still on the screen its stamp, message and ended
// block in their colours, and the cursor stands where the model has it.
void ExpectTmuxAgrees(const std::string& raw, const Terminal& term, const std::vector<StatusLine>& lines,
                      const std::string& folder) {
  WriteFile(folder + "/screen.raw", raw);
  testing::Tmux tmux;
  ASSERT_TRUE(tmux.Start(Terminal::kColumns, Terminal::kRows, folder, "cat screen.raw; exec sleep 600"));
  std::vector<std::string> want;
  for (int r = 1; r <= Terminal::kRows; ++r) want.push_back(term.RowText(r));
  std::vector<std::string> rows;
  for (int waited = 0; waited < 10000 && rows != want; waited += 50) {
    rows.clear();
    std::istringstream text(tmux.Capture(false));
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    usleep(50000);
  }
  ASSERT_EQ(rows, want) << "tmux shows other rows than the model";
  std::vector<std::string> coloured;
  std::istringstream text(tmux.Capture(true));
  for (std::string row; std::getline(text, row);) coloured.push_back(row);
  ASSERT_EQ(coloured.size(), static_cast<size_t>(Terminal::kRows));
  // The last status line stands three rows above the cursor, the ones before it above that.
  const std::regex stamp("^\x1b\\[94m(" + kStamp + ") (.*)$");
  size_t shown = 0;
  for (int r = term.CursorRow() - 3, i = static_cast<int>(lines.size()) - 1; r >= 1 && i >= 0; --r, --i, ++shown) {
    const Step& step = lines[static_cast<size_t>(i)].Drawings.back();
    std::smatch m;
    const std::string& row = coloured[static_cast<size_t>(r - 1)];
    ASSERT_TRUE(std::regex_match(row, m, stamp)) << "row " << r << ": " << row;
    // tmux names a colour only where it changes.
    std::string sgr = Sgr(step.Colour) == 94 ? "" : "\x1b[" + std::to_string(Sgr(step.Colour)) + "m";
    EXPECT_EQ(m[m.size() - 1].str(), sgr + step.Message + "\x1b[30m\xe2\x96\x88") << "row " << r;
  }
  EXPECT_GT(shown, 10u);
  EXPECT_EQ(tmux.Ask("#{cursor_x} #{cursor_y}"),
            std::to_string(term.CursorColumn() - 1) + " " + std::to_string(term.CursorRow() - 1));
}

// --- The tests.

class KorvoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"fuseiso", "fusermount", "unshare", "genisoimage"})
      if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) GTEST_SKIP() << "/dev/fuse cannot be used here";
    close(fuse);
    if (RunQuiet({"unshare", "--mount", "--propagation", "private", "true"}) != 0)
      GTEST_SKIP() << "no private mount namespace can be made here";
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", e))
      if (entry.path().filename().string().rfind("sr", 0) == 0)
        GTEST_SKIP() << "this machine has optical drives, which come before the images";
    ASSERT_EQ(access(kWithDiscs.c_str(), X_OK), 0) << kWithDiscs;
    ASSERT_FALSE(scratch_.Path().empty());
    folder_ = scratch_ / "run";
    std::filesystem::create_directories(folder_);
    std::string why;
    ASSERT_TRUE(MakeSample(scratch_, sample_, why)) << why;
    version_ = ExpectedVersion();
  }

  // Only the log: the scratch file "korvo" is gone.
  void ExpectOnlyTheLog() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"korvo001.txt"});
  }

  void ExpectLog(const std::vector<Disc>& discs, const Outcome& run, const std::string& date_before) {
    std::string log = ReadAll(folder_ + "/korvo001.txt");
    ExpectLines(log, "\r\n", ExpectedLog(discs, version_));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(Log created (\d{4}/\d\d/\d\d) )")));
    EXPECT_TRUE(m[1].str() == date_before || m[1].str() == Today()) << m[1].str();
    // The figures are seconds and hundredths: no more than the run took.
    ASSERT_TRUE(std::regex_search(log, m, std::regex("Detection taken " + kElapsed)));
    int detection = std::stoi(m[1].str()) * 100 + std::stoi(m[2].str());
    ASSERT_TRUE(std::regex_search(log, m, std::regex("Run taken " + kElapsed)));
    int whole = std::stoi(m[1].str()) * 100 + std::stoi(m[2].str());
    EXPECT_LE(detection, whole);
    EXPECT_LE(whole, run.Ms / 10 + 1);
    EXPECT_GE(whole, 50) << "four benchmarks take longer than half a second";
  }

  // One run on a pseudo-terminal of 80 x 25 cells, drawn as lines says.
  void ExpectDrawnOnATerminal(const std::vector<Disc>& discs, const std::vector<StatusLine>& lines);

  ScratchDir scratch_;
  std::string folder_;
  Disc sample_;
  std::string version_;
};

TEST_F(KorvoRun, SampleDiscLogLineByLine) {
  std::string date = Today();
  Outcome run = RunOnPipe({sample_}, folder_, scratch_ / "errors.txt");
  ASSERT_EQ(run.Status, 0) << run.Screen << ReadAll(scratch_ / "errors.txt");
  ExpectLog({sample_}, run, date);
  ExpectOnlyTheLog();
}

TEST_F(KorvoRun, TwoUnitsLogLineByLine) {
  Disc second;
  ASSERT_TRUE(MakeSecond(scratch_, second));
  std::string date = Today();
  Outcome run = RunOnPipe({sample_, second}, folder_, scratch_ / "errors.txt");
  ASSERT_EQ(run.Status, 0) << run.Screen << ReadAll(scratch_ / "errors.txt");
  ExpectLog({sample_, second}, run, date);
  ExpectOnlyTheLog();
}

// Through a pipe each status line comes once, as it was when it ended, without colours or
// blocks; the closing texts of the benchmarks lose their trailing blanks. With no unit the run
// ends after the count, and says so in red.
TEST_F(KorvoRun, PipeGetsOnePlainLinePerStatusLine) {
  Disc second;
  ASSERT_TRUE(MakeSecond(scratch_, second));
  struct Case {
    const char* name;
    std::vector<Disc> discs;
    std::vector<StatusLine> lines;
  } cases[] = {
      {"no disc", {}, NoDeviceRun()},
      {"two discs", {sample_, second}, FullRun(2, version_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    Outcome run = RunOnPipe(c.discs, folder_, scratch_ / "errors.txt");
    ASSERT_EQ(run.Status, 0) << run.Screen << ReadAll(scratch_ / "errors.txt");
    EXPECT_EQ(run.Screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.Screen.find("\xe2\x96\x88"), std::string::npos);
    std::vector<std::string> patterns;
    for (const std::string& row : Banner()) patterns.push_back(Exact(row));
    for (const StatusLine& line : c.lines) {
      std::string last = line.Drawings.back().Message;
      while (!last.empty() && last.back() == ' ') last.pop_back();
      patterns.push_back(kStamp + " " + Exact(last));
    }
    patterns.push_back("");
    patterns.push_back("");
    ExpectLines(run.Screen, "\n", patterns);
    ExpectOnlyTheLog();
  }
}

void KorvoRun::ExpectDrawnOnATerminal(const std::vector<Disc>& discs, const std::vector<StatusLine>& lines) {
  Child child;
  struct winsize size {Terminal::kRows, Terminal::kColumns, 0, 0};
  int master = -1;
  child.Pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child.Pid, 0);
  if (child.Pid == 0) Exec(Command(discs), folder_, scratch_ / "errors.txt");
  child.Fd = master;

  const std::string prompt = "press enter";  // "press enter to exit" after the benchmarks
  std::string raw;
  ReadUntil(master, raw, kRunMs, [&](const std::string& got) {
    size_t at = got.find(prompt);
    return at != std::string::npos && std::count(got.begin() + static_cast<long>(at), got.end(), '\n') >= 3;
  });
  ASSERT_NE(raw.find(prompt), std::string::npos) << raw << ReadAll(scratch_ / "errors.txt");
  usleep(200000);
  ASSERT_TRUE(child.Running()) << "ended without waiting for Enter";
  ReadUntil(master, raw, 100, [](const std::string&) { return false; });
  Terminal term;
  term.Feed(raw);

  EXPECT_EQ(raw.rfind("\x1b[H\x1b[2J", 0), 0u) << "the screen is cleared first";
  EXPECT_TRUE(term.Unexpected().empty()) << ::testing::PrintToString(term.Unexpected());

  // The banner keeps the colours found at start.
  const std::vector<Terminal::Row>& first = term.FirstScreen();
  ASSERT_EQ(first.size(), static_cast<size_t>(Terminal::kRows));
  std::vector<std::string> banner = Banner();
  for (size_t r = 0; r < banner.size(); ++r) {
    EXPECT_EQ(Glyphs(first[r], 0, banner[r].size() + 1), banner[r] + " ") << "banner row " << r + 1;
    for (size_t c = 0; c < banner[r].size(); ++c) EXPECT_EQ(first[r][c].Sgr, Terminal::kDefault);
  }

  // Each status line: opened at column 1 of the row after the last one, rewritten in place,
  // closed with a black block where the blue one stood.
  const std::vector<Terminal::Drawing>& drawn = term.Drawings();
  size_t next = 0;
  int last_row = static_cast<int>(banner.size());
  for (const StatusLine& line : lines) {
    const std::string& name = line.Drawings.front().Message;
    ASSERT_LE(next + line.Drawings.size() + 1, drawn.size()) << "too few drawings at \"" << name << "\"";
    int row = drawn[next].Row;
    EXPECT_EQ(row, std::min(last_row + 1, static_cast<int>(Terminal::kRows))) << name;
    for (size_t k = 0; k < line.Drawings.size(); ++k) {
      const Terminal::Drawing& d = drawn[next + k];
      std::string where = "\"" + name + "\", drawing " + std::to_string(k + 1);
      EXPECT_TRUE(d.Open) << where;
      EXPECT_EQ(d.Row, row) << where;
      EXPECT_EQ(d.StartColumn, 1) << where;
      ExpectDrawn(d, line.Drawings[k], where);
    }
    const Terminal::Drawing& opened = drawn[next + line.Drawings.size() - 1];
    const Terminal::Drawing& closed = drawn[next + line.Drawings.size()];
    EXPECT_FALSE(closed.Open) << name;
    EXPECT_EQ(closed.Row, row) << name;
    EXPECT_EQ(closed.BlockColumn, opened.BlockColumn) << name;
    EXPECT_EQ(Glyphs(closed.Cells, 0, closed.Cells.size()), Glyphs(opened.Cells, 0, opened.Cells.size())) << name;
    ExpectDrawn(closed, line.Drawings.back(), name + ", closed");
    next += line.Drawings.size() + 1;
    last_row = row;
  }
  EXPECT_EQ(next, drawn.size()) << "more status lines than a full run has";

  // The prompt, then two empty rows, and the cursor at the start of the row after them.
  int cursor = term.CursorRow();
  EXPECT_EQ(term.CursorColumn(), 1);
  ASSERT_GE(cursor, 4);
  EXPECT_NE(term.RowText(cursor - 3).find(prompt), std::string::npos) << term.RowText(cursor - 3);
  EXPECT_EQ(term.RowText(cursor - 2), "");
  EXPECT_EQ(term.RowText(cursor - 1), "");
  EXPECT_EQ(term.RowText(cursor), "");
  if (testing::Tmux::Present()) {
    ExpectTmuxAgrees(raw, term, lines, scratch_.Path());
  } else {
    ADD_FAILURE() << "tmux is not installed: the screen was not drawn by a real terminal";
  }

  ASSERT_EQ(write(master, "\r", 1), 1);
  ReadUntil(master, raw, 10000, [](const std::string&) { return false; });
  EXPECT_EQ(child.Wait(5000), 0);
  ASSERT_GE(raw.size(), 4u);
  EXPECT_EQ(raw.substr(raw.size() - 4), "\x1b[0m") << "the terminal's colours are restored at the end";
  ExpectOnlyTheLog();
}


// On a terminal: each status line drawn in its colours, rewritten in place with its progress,
// closed with a black block; then the run waits for Enter and gives the terminal its colours
// back. With no unit the run ends after the count, in red.
TEST_F(KorvoRun, TerminalShowsColouredLinesProgressAndWaitsForEnter) {
  struct Case {
    const char* name;
    std::vector<Disc> discs;
    std::vector<StatusLine> lines;
  } cases[] = {
      {"no disc", {}, NoDeviceRun()},
      {"sample disc", {sample_}, FullRun(1, version_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ExpectDrawnOnATerminal(c.discs, c.lines);
  }
}

}  // namespace
}  // namespace korvo::linux_pc
