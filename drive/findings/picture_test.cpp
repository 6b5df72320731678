#include "drive/findings/picture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::StringSink;

std::string Escaped(const std::string& s) {
  StringSink out;
  PutXmlEscaped(out, s.data(), static_cast<uint32_t>(s.size()));
  return out.text;
}

TEST(PictureTest, TextsFromOutsideAreEscapedForXml) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"QEMU <DVD> & \"co\" 'x'", "QEMU &lt;DVD&gt; &amp; &quot;co&quot; &apos;x&apos;"},
      {"a\x1b[2Jb\nc\x7f", "a[2Jbc"},                        // control bytes left out
      {"\xe2\x96\x88 \xff \xc3", "\xe2\x96\x88 \xef\xbf\xbd \xef\xbf\xbd"},  // bad UTF-8 as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.in), c.out);
}

// One panel: the curve's points where the axes put them, a single unreadable sector still a
// mark a unit wide, the texts as text nodes, nothing that runs or loads.
TEST(PictureTest, DrawsTheCurveWhereItsFiguresPutIt) {
  CurvePoint points[3] = {{0, 1000}, {500, 0}, {1000, 2000}};
  SectorSpan bad[1] = {{250, 250}};
  Panel p;
  p.Title = "/dev/sr0  KORVO TEST";
  p.Medium = "CD-ROM, 1000 sectors (2.0 MiB)";
  p.Capacity = 1000;
  p.OneXBytesPerSecond = 153600;
  p.CurveCount = 1;
  p.Curves[0].Points = points;
  p.Curves[0].PointCount = 3;
  p.Curves[0].Unreadable = bad;
  p.Curves[0].UnreadableCount = 1;
  p.AccessCount = 1;
  p.Access[0] = {"random", 100, 660, 3320};
  p.NoteCount = 1;
  p.Notes[0] = "rotation CAV";
  PictureHead head;
  head.Title = "korvo-drive 0.39";
  head.Date = "2026-12-24 21:30";
  StringSink out;
  WritePicture(out, head, &p, 1);
  const std::string& svg = out.text;
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("version=\"1.1\""), std::string::npos);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos) << "nothing outside the document";
  // 2000 kB/s is the axis's top (steps of 500), so the last point meets the plot's top right
  // corner; the point without a figure breaks the path.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("class=\"curve\" d=\" M([0-9.]+) ([0-9.]+) M([0-9.]+) ([0-9.]+)\"")))
      << svg;
  EXPECT_EQ(m[1].str(), "90.0");
  EXPECT_EQ(m[2].str(), "301.0");  // half of the 330-unit plot above its bottom at 466
  EXPECT_EQ(m[3].str(), "670.0");
  EXPECT_EQ(m[4].str(), "136.0");
  EXPECT_NE(svg.find("<rect x=\"235.0\" y=\"512.0\" width=\"1.0\" height=\"10.0\" fill=\"#c62828\"/>"),
            std::string::npos);
  for (const char* text : {">/dev/sr0  KORVO TEST<", ">CD-ROM, 1000 sectors (2.0 MiB)<", ">2026-12-24 21:30<",
                           ">random: 0.66 ms, worst 3.32 ms<", ">rotation CAV<", ">10x<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace korvo::drive
