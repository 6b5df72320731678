/*
 * Drives LinuxConsole against one end of a socket pair and compares the exact bytes that come out
 * of the other, for both the terminal and the plain-line drawing. A test writes through the
 * console, then drains the packets with Writes(), so it can check where one write ends as well as
 * what was written. The tests that raise signals run the console in a forked child, because a
 * break ends the process; the parent waits first, then checks the exit status, the output and a
 * pipe that the callback wrote to.
 */
#include "platform/linux/console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/linux/status_drawing.h"
#include "base/types.h"

namespace korvo::linux_pc {
namespace {

const std::string kBlockUtf8 = "\xe2\x96\x88";

// A screen on a packet socket: every write(2) of the console arrives as one packet.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }

  int Out() const { return fds_[0]; }

  // Takes what has arrived since the last call, so a test can also call it just to discard setup
  // output. MSG_DONTWAIT makes recv fail on an empty queue instead of blocking.
  std::vector<std::string> Writes() {
    std::vector<std::string> got;
    char packet[65536];
    for (int i = 0; i < 10000; ++i) {
      ssize_t n = recv(fds_[1], packet, sizeof packet, MSG_DONTWAIT);
      if (n < 0) break;
      got.emplace_back(packet, static_cast<size_t>(n));
    }
    return got;
  }

  static void DrawLine(LinuxConsole& con, const char* stamp, const char* message, uint8_t colour) {
    testing::DrawStatus(con, stamp, message, colour);
  }
  static void CloseLine(LinuxConsole& con) { testing::CloseStatus(con); }
  static void ExpectCursor(LinuxConsole& con, uint8_t column, uint8_t row) {
    uint8_t c = 0;
    uint8_t r = 0;
    con.ReadCursor(c, r);
    EXPECT_EQ(c, column);
    EXPECT_EQ(r, row);
  }

  // At -1 until the pair exists, so TearDown after a failed socketpair closes no real descriptor.
  int fds_[2] = {-1, -1};
};

TEST_F(ConsoleTest, TerminalColoursInDosOrderAfterTextInTheFoundColours) {
  LinuxConsole con(-1, Out(), true);
  con.Write("ab");
  con.EndRow();
  // Indexed by DOS colour, where blue is 1 and red is 4; ANSI has them the other way round, so 1
  // gives 34 and 4 gives 31. Colours 8 to 15 use the bright codes from 90.
  const int sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (uint8_t colour = 0; colour < 16; ++colour) {
    con.SetColour(colour);
    con.WriteChar('x');
    con.EndRow();
  }
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 17u);
  EXPECT_EQ(writes[0], "ab\r\n");
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(writes[colour + 1], "\x1b[" + std::to_string(sgr[colour]) + "mx\r\n") << colour;
  }
}

TEST_F(ConsoleTest, TerminalMovesAreRelativeToTheModelledCursor) {
  struct Case {
    uint8_t column, row;
    const char* bytes;  // empty: the move is ignored
    uint8_t end_column, end_row;
  } cases[] = {
      {1, 5, "\r", 1, 5},                  // same row, first column
      {12, 5, "\r\x1b[11C", 12, 5},        // same row, further right
      {3, 2, "\x1b[3A\r\x1b[2C", 3, 2},    // rows above
      {1, 25, "\x1b[20B\r", 1, 25},        // down to the last row
      {0, 5, "", 7, 5},                    // off the screen: ignored
      {81, 5, "", 7, 5},
      {7, 26, "", 7, 5},
      {7, 0, "", 7, 5},
  };
  for (const Case& c : cases) {
    LinuxConsole con(-1, Out(), true);
    // Four row ends and six characters put the cursor at column 7, row 5, where every case starts:
    // row 2 is then 3 up, and row 25 is 20 down.
    for (int i = 0; i < 4; ++i) con.EndRow();
    con.Write("123456");
    // Sends the setup text, so that the next line can discard it and the packet checked below
    // holds the move alone.
    con.Pause(0);
    Writes();
    con.MoveCursor(c.column, c.row);
    std::vector<std::string> writes = Writes();
    if (c.bytes[0] == '\0') {
      EXPECT_TRUE(writes.empty()) << int(c.column) << "," << int(c.row);
    } else {
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0], c.bytes) << int(c.column) << "," << int(c.row);
    }
    ExpectCursor(con, c.end_column, c.end_row);
  }
}

TEST_F(ConsoleTest, TerminalWrapsAtColumn80AndScrollsOnTheLastRow) {
  LinuxConsole con(-1, Out(), true);
  // 80 characters fill row 1 and the 81st lands in column 1 of row 2, leaving the cursor at column
  // 2.
  con.Write(std::string(81, 'w').c_str());
  ExpectCursor(con, 2, 2);
  con.EndRow();
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  // The explicit line end keeps a terminal wider than 80 columns in step with the model.
  EXPECT_EQ(writes[0], std::string(80, 'w') + "\r\nw\r\n");
  // From row 3 this would reach row 33; the model stops at 25, so the move to row 24 is one up.
  for (int i = 0; i < 30; ++i) con.EndRow();
  ExpectCursor(con, 1, 25);
  con.MoveCursor(1, 24);
  EXPECT_EQ(Writes().back(), "\x1b[1A\r");
}

TEST_F(ConsoleTest, TerminalNeverPassesControlBytes) {
  LinuxConsole con(-1, Out(), true);
  // Escape, bell and 0xB0 each become a question mark; the printable rest of the sequence stays as
  // text.
  con.Write("a\x1b[2Jb\x07\xb0");
  con.EndRow();
  EXPECT_EQ(Writes(), std::vector<std::string>{"a?[2Jb??\r\n"});
}

TEST_F(ConsoleTest, PlainRowAppearsOnceInItsFinalForm) {
  LinuxConsole con(-1, Out(), false);
  con.Clear();
  con.Write("Korvo v0.39");
  con.EndRow();
  DrawLine(con, "12:00:00.00 ", "performing 50%", colour::kRed);
  con.Pause(1);
  con.SetColour(colour::kLightGrey);
  uint8_t column = 0;
  uint8_t row = 0;
  con.ReadCursor(column, row);
  // Back to column 1 of the same row, so the second status overwrites the held cells and the row
  // is not emitted yet.
  con.MoveCursor(1, row);
  DrawLine(con, "12:00:00.10 ", "done", colour::kWhite);
  EXPECT_EQ(Writes(), std::vector<std::string>{"Korvo v0.39\n"});
  CloseLine(con);
  con.Write("   ");
  con.EndRow();
  con.Write(std::string(82, 'w').c_str());
  con.EndRow();
  // The shorter rewrite leaves the old tail, as on the screen; blocks and trailing blanks go.
  EXPECT_EQ(Writes(), (std::vector<std::string>{"12:00:00.10 donerming 50%\n", "\n",
                                                std::string(80, 'w') + "\nww\n"}));
}

TEST_F(ConsoleTest, PlainRowKeepsControlBytesOut) {
  LinuxConsole con(-1, Out(), false);
  con.Write("a\x1b\r\nb\xb0");
  con.EndRow();
  EXPECT_EQ(Writes(), std::vector<std::string>{"a???b?\n"});
}

// Ctrl-C in a child: the next console call shows ^C, ends the row, restores the colours,
// runs the before-exit hook and exits with 255.
TEST_F(ConsoleTest, BreakEndsTheRowRestoresAndExits255) {
  struct Case {
    bool terminal;
    const char* output;
  } cases[] = {
      {true, "\x1b[92mab^C\r\n\x1b[0m"},
      {false, "ab^C\n"},
  };
  for (const Case& c : cases) {
    int hook[2];
    ASSERT_EQ(pipe(hook), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      LinuxConsole con(-1, Out(), c.terminal);
      con.OnBreak([&] { (void)!write(hook[1], "hook", 4); });
      con.Start();
      con.SetColour(colour::kLightGreen);
      con.Write("ab");
      // Comes after Start: under the signal's default action the child would be killed and
      // WIFEXITED would be false.
      raise(SIGINT);
      con.Pause(1000);
      _exit(1);
    }
    // With the parent's write end closed, the read below meets end of file instead of blocking if
    // the hook never ran.
    close(hook[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    std::string all;
    for (const std::string& w : Writes()) all += w;
    EXPECT_EQ(all, c.output);
    char got[8] = {};
    // Exactly four bytes also shows that the hook ran once; a second run would give eight.
    EXPECT_EQ(read(hook[0], got, sizeof got), 4);
    close(hook[0]);
  }
}

// Breaks left to the program: the first is only noted, every console call goes on; a second
// ends the process at once, after the last resort, with the signal's code.
int g_last_resort_fd = -1;
// A plain function pointer captures nothing, so the descriptor comes from a global; write may be
// called in a signal handler.
void LastResort(int) { (void)!write(g_last_resort_fd, "last", 4); }

TEST_F(ConsoleTest, BreaksLeftToTheCallerAreNotedThenASecondEndsAtOnce) {
  int hook[2];
  ASSERT_EQ(pipe(hook), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    g_last_resort_fd = hook[1];
    LinuxConsole con(-1, Out(), false);
    con.LeaveBreaksToCaller(LastResort);
    con.Start();
    raise(SIGTERM);
    con.Write("on");
    con.Pause(10);
    con.EndRow();
    if (LinuxConsole::PendingBreak() != SIGTERM) _exit(1);
    // Must not return. Exit code 1 means the first signal was not noted, 2 that the second did not
    // end the process, and 143 would be SIGTERM's code.
    raise(SIGINT);
    _exit(2);
  }
  close(hook[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << "the second, a Ctrl-C, ends it with its own code";
  std::string all;
  for (const std::string& w : Writes()) all += w;
  EXPECT_EQ(all, "on\n") << "no ^C: the program says what ended it";
  char got[8] = {};
  EXPECT_EQ(read(hook[0], got, sizeof got), 4);
  close(hook[0]);
}

TEST_F(ConsoleTest, ReadLineReturnsAtALineEndAndAtEndOfInput) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(write(in[1], "typed\nmore", 10), 10);
  LinuxConsole con(in[0], Out(), false);
  con.ReadLine();
  // Without this close the second ReadLine could wait for more, since "more" has no line end.
  close(in[1]);
  con.ReadLine();
  close(in[0]);
  LinuxConsole closed(-1, Out(), false);
  closed.ReadLine();
  SUCCEED();
}

}  // namespace
}  // namespace korvo::linux_pc
