#include "drive/findings/report.h"

#include <gtest/gtest.h>

#include <string>


namespace korvo::drive {
namespace {

struct StringSink final : Sink {
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

// What comes from outside (a name given on the command line, what the kernel and the drive
// say) reaches the report's lines without a byte that would drive the terminal.
TEST(WriteReportTest, NamesFromOutsideShowNoControlBytes) {
  struct Case {
    const char* comment;
    const char* device;
    const char* model;
    const char* first_line;
  } cases[] = {
      {"escape sequences", "\x1b[2J\x1b]0;x\a", "", "?[2J?]0;x?"},
      {"a newline", "/dev/a\nb", "", "/dev/a?b"},
      {"DEL and a tab", "/dev/\x7f\t", "", "/dev/??"},
      {"C1 in UTF-8 and raw", "/dev/sr0", "A\xc2\x9b" "B\x9b", "/dev/sr0  A?B?"},
      {"UTF-8 letters stay", "/dev/sr0", "caf\xc3\xa9 \xe2\x96\x88", "/dev/sr0  caf\xc3\xa9 \xe2\x96\x88"},
      {"a cut sequence", "/dev/sr0", "x\xc3", "/dev/sr0  x\xc3"},
  };
  for (const Case& c : cases) {
    DriveEntry e;
    e.Id.Device = c.device;
    e.Id.Model = c.model;
    e.Result = Outcome::kNotADrive;
    StringSink out;
    WriteReport(out, e, {&kUtf8Glyphs, "--scan"});
    EXPECT_EQ(out.text.substr(0, out.text.find('\n')), c.first_line) << c.comment;
  }
}

}  // namespace
}  // namespace korvo::drive
