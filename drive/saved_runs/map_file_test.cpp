#include "drive/saved_runs/map_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/shared/map_words.h"

namespace korvo::drive {
namespace {

class StringSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

using testkit::Ranges;

MapReading Read(const std::string& text, DiscMap& map, MapHead& head, std::string& why) {
  Text reason;
  MapReading got = ReadMap(text.data(), static_cast<uint32_t>(text.size()), map, head, reason);
  why = reason.CStr();
  return got;
}

// Every state written as ddrescue writes it, and read back the same; the lines exactly so.
TEST(MapFileTest, WritesDdrescuesFormatAndReadsItBack) {
  DiscMap map;
  map.Set(32, 32, SectorState::kFailed);
  map.Set(100, 1, SectorState::kUnreadable);
  map.Set(101, 3, SectorState::kTrimmed);
  map.Set(200, 56, SectorState::kUntried);
  MapHead head;
  head.Disc = "256 sectors, tracks 1-1, lead-out 256, label \"DISC\"";
  StringSink out;
  WriteMap(out, map, 256, head, "korvo-drive 1.0");
  EXPECT_EQ(out.text,
            "# Mapfile. Created by korvo-drive 1.0\n"
            "# korvo-drive disc: 256 sectors, tracks 1-1, lead-out 256, label \"DISC\"\n"
            "# current_pos  current_status  current_pass\n"
            "0x00000000     ?               1\n"
            "#      pos        size  status\n"
            "0x00000000  0x00010000  +\n"
            "0x00010000  0x00010000  *\n"
            "0x00020000  0x00012000  +\n"
            "0x00032000  0x00000800  -\n"
            "0x00032800  0x00001800  /\n"
            "0x00034000  0x00030000  +\n"
            "0x00064000  0x0001C000  ?\n");
  DiscMap back;
  MapHead read;
  std::string why;
  ASSERT_EQ(Read(out.text, back, read, why), MapReading::kRead) << why;
  EXPECT_EQ(Ranges(back), Ranges(map));
  EXPECT_EQ(read.Bytes, 256u * 2048);
  EXPECT_STREQ(read.Disc.CStr(), head.Disc.CStr());

  // A disc read whole is one line of +; an empty map of no sectors one of nothing.
  StringSink whole;
  WriteMap(whole, DiscMap(), 16, MapHead(), "k");
  EXPECT_NE(whole.text.find("\n0x00000000  0x00008000  +\n"), std::string::npos) << whole.text;
}

// Maps as GNU ddrescue 1.27 writes them (ddrescue -b2048 from a file; a half-done one in its
// exact layout), and as other block sizes leave them: a sector covered only in part is never
// taken as read nor as unreadable on that part's word.
TEST(MapFileTest, ReadsWhatDdrescueWrites) {
  struct Case {
    const char* what;
    const char* text;
    const char* ranges;
    uint64_t bytes;
  } cases[] = {
      {"finished",
       "# Mapfile. Created by GNU ddrescue version 1.27\n"
       "# Command line: ddrescue -b2048 -q disc.bin img.bin map.txt\n"
       "# Start time:   2027-01-03 15:25:11\n"
       "# Current time: 2027-01-03 15:25:11\n"
       "# Finished\n"
       "# current_pos  current_status  current_pass\n"
       "0x00030000     +               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x00032000  +\n",
       "", 100 * 2048},
      {"half done, every status",
       "# current_pos  current_status  current_pass\n"
       "0x00000000     ?               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x00010000  +\n"
       "0x00010000  0x00000800  -\n"
       "0x00010800  0x00001000  /\n"
       "0x00011800  0x00000800  *\n"
       "0x00012000  0x0000E000  ?\n",
       "32+1x 33+2t 35+1f 36+28u", 64 * 2048},
      {"an older status line, decimal numbers, CR LF",
       "0 *\r\n0 4096 +\r\n4096 2048 *\r\n", "2+1f", 3 * 2048},
      {"512-byte blocks", "0x0 / 1\n0x0 0x200 +\n0x200 0x400 -\n0x600 0xA00 +\n0x1000 0x200 ?\n0x1200 0x600 +\n",
       "0+1t 2+1u", 3 * 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscMap map;
    MapHead head;
    std::string why;
    ASSERT_EQ(Read(c.text, map, head, why), MapReading::kRead) << why;
    EXPECT_EQ(Ranges(map), c.ranges);
    EXPECT_EQ(head.Bytes, c.bytes);
    EXPECT_TRUE(head.Disc.Empty());
  }
}

TEST(MapFileTest, RefusesWhatIsNoMapOfAWholeDisc) {
  struct Case {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"nothing", "", "no current position and status"},
      {"comments only", "# Mapfile\n", "no current position and status"},
      {"a JSON document", "{\"program\": \"korvo-drive\"}\n", "line 1: no current position"},
      {"an unknown status", "0x0 ? 1\n0x0 0x800 x\n", "line 2: its status is none of + ? * / -"},
      {"a gap", "0x0 ? 1\n0x0 0x800 +\n0x1000 0x800 -\n", "line 3: a gap or an overlap"},
      {"an overlap", "0x0 ? 1\n0x0 0x1000 +\n0x800 0x800 -\n", "line 3: a gap or an overlap"},
      {"not from the start", "0x0 ? 1\n0x800 0x800 +\n", "line 2: the map does not start at 0"},
      {"a size past any disc", "0x0 ? 1\n0x0 0x1000000000000 +\n", "line 2: no position and size of a disc's bytes"},
      {"more words", "0x0 ? 1\n0x0 0x800 + more\n", "line 2: more than a position, a size and a status"},
      {"a zero byte", std::string("0x0 ? 1\n0x0 0x800 +\0\n", 21), "line 2: a zero byte"},
      {"no digits", "0x ? 1\n", "line 1: no current position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscMap map;
    MapHead head;
    std::string why;
    EXPECT_EQ(Read(c.text, map, head, why), MapReading::kNotAMap);
    EXPECT_EQ(why, c.why);
  }
  // A map of more ranges than the table holds, without a lender.
  std::string many = "0x0 ? 1\n";
  for (uint32_t i = 0; i <= DiscMap::kOwnRanges; ++i) {
    char line[64];
    snprintf(line, sizeof line, "0x%X 0x800 +\n0x%X 0x800 -\n", i * 4096, i * 4096 + 2048);
    many += line;
  }
  DiscMap map;
  MapHead head;
  std::string why;
  EXPECT_EQ(Read(many, map, head, why), MapReading::kNoRoom);
}

// A disc named at length (a long label) keeps the head whole: the map korvo-drive writes is
// read back, by itself as by ddrescue.
TEST(MapFileTest, ALongDiscNameKeepsTheHeadWhole) {
  DiscMap map;
  map.Set(10, 5, SectorState::kUnreadable);
  MapHead head;
  head.Position = 0x5000;
  head.Status = '-';
  head.Pass = 3;
  std::string words = "256 sectors, tracks 1-1, lead-out 256, label \"" + std::string(180, 'L') + "\"";
  head.Disc = words.c_str();
  StringSink out;
  WriteMap(out, map, 256, head, "korvo-drive 1.0");
  DiscMap again;
  MapHead back;
  std::string why;
  ASSERT_EQ(Read(out.text, again, back, why), MapReading::kRead) << why << "\n" << out.text;
  EXPECT_EQ(Ranges(again), "10+5x");
  EXPECT_EQ(std::string(back.Disc.CStr()), words);
  EXPECT_EQ(back.Position, 0x5000u);
  EXPECT_EQ(back.Status, '-');
  EXPECT_EQ(back.Pass, 3u);

  // Words longer than a Text are cut to it, never to a blank at their end, which the map
  // written again would lose.
  std::string longer(253, 'W');
  longer += "  and more";
  head.Disc = "";
  std::string text = "# korvo-drive disc: " + longer + "\n0x0 ? 1\n0x0 0x80000 +\n";
  ASSERT_EQ(Read(text, again, back, why), MapReading::kRead) << why;
  StringSink written;
  WriteMap(written, again, 256, back, "korvo-drive 1.0");
  DiscMap third;
  MapHead back_again;
  ASSERT_EQ(Read(written.text, third, back_again, why), MapReading::kRead) << why;
  EXPECT_EQ(std::string(back_again.Disc.CStr()), std::string(back.Disc.CStr()));
  EXPECT_EQ(std::string(back.Disc.CStr()), std::string(253, 'W'));
}

// A run knows its own map again whatever the disc's label holds: a line break and ranges of its
// own, or so much that the words are cut where a blank follows.
TEST(MapFileTest, TheDiscsOwnWordsReadBackWhateverItsLabel) {
  struct Case {
    const char* what;
    std::string label;
  } cases[] = {
      {"a line break and a range", "EVIL\n0x00000000 0x00080000 +\n#"},
      {"other control bytes", std::string("A\tB\rC\x1b[2J\x7f", 10)},
      {"cut before a blank", std::string(200, 'L') + "   " + std::string(60, 'M')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Identity id;
    id.Label.Append(c.label.data(), static_cast<uint16_t>(c.label.size()));
    MapHead head;
    head.Disc = DiscWords(256, id);
    DiscMap map;
    map.Set(0, 256, SectorState::kUntried);
    StringSink out;
    WriteMap(out, map, 256, head, "korvo-drive 1.0");
    DiscMap again;
    MapHead back;
    std::string why;
    ASSERT_EQ(Read(out.text, again, back, why), MapReading::kRead) << why << "\n" << out.text;
    EXPECT_EQ(Ranges(again), "0+256u");
    EXPECT_TRUE(back.Disc == head.Disc) << back.Disc.CStr() << "\n" << head.Disc.CStr();
  }
}

}  // namespace
}  // namespace korvo::drive
