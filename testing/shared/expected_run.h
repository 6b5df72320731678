// What a whole run should leave behind on a given disc: the log line by line and the status
// lines with their colours. Shared by the runs of the Linux program and of the DOS program.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/build_settings.h"
#include "testing/shared/scratch.h"

namespace korvo::testkit {

// A literal line as a pattern.
inline std::string Exact(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each character with a meaning in a regular expression gets a backslash, so "v0.39" becomes
    // "v0\.39" and its dot no longer matches any character.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// The hour carries no leading zero while minutes, seconds and hundredths have two digits:
// 7:05:09.31 matches, 07:05:09.31 does not.
inline const std::string kStamp = R"((1?\d|2[0-3]):[0-5]\d:[0-5]\d\.\d\d)";
// This and kAverage are patterns already, so they are joined to the output of Exact and not passed
// through it. Numbers have no leading zeros and the ms part stops at 99: "12s, 5ms" matches, "12s,
// 05ms" and "12s, 100ms" do not.
inline const std::string kElapsed = R"((0|[1-9]\d*)s, (0|[1-9]\d?)ms)";
inline const std::string kAverage = R"((0|[1-9]\d{0,2})ms)";

// --- The discs and what a run should make of them.

struct Disc {
  std::string Image;
  std::string Abstract;  // the 37 bytes as stored
  // The root itself is not counted, since the walk in MakeSample yields just what lies below it.
  int Folders = 0;
  int Documents = 0;     // the volume label included
  std::string Largest;   // below the root, DOS separators
  int64_t LargestSize = 0;
};

// Fills a name with spaces to the 37 bytes of the field, so the 12 characters of "ABSTRACT.TXT"
// are followed by 25 spaces. A longer name would be cut.
inline std::string Padded(const std::string& name) {
  std::string field = name;
  field.resize(37, ' ');
  return field;
}

// The bundled sample tree as genisoimage makes it into a disc; its counts come from the tree,
// so that a change to the sample does not need a change here.
inline bool MakeSample(const ScratchDir& scratch, Disc& disc, std::string& why) {
  namespace fs = std::filesystem;
  const fs::path tree = fs::path(KORVO_SOURCE_DIR) / "sample" / "disc";
  disc.Image = scratch / "sample.iso";
  disc.Abstract = Padded("ABSTRACT.TXT");
  disc.Documents = 1;  // the volume label
  // Counts further files as large as the largest so far and starts over when a larger one turns
  // up. Sizes 5, 9, 9, 12 end with no tie; 5, 12, 12 end with one. Folders and LargestSize build
  // on what disc holds, so the caller passes a fresh Disc.
  int ties = 0;
  std::error_code e;
  // A failure to open the tree or to advance ends the walk with e set, and the check after the
  // loop turns that into a failed call.
  for (auto it = fs::recursive_directory_iterator(tree, e); !e && it != fs::recursive_directory_iterator();
       it.increment(e)) {
    // The walk does not follow links, so a link to a folder counts as one document and not as a
    // folder.
    if (it->is_directory(e) && !it->is_symlink(e)) {
      ++disc.Folders;
      continue;
    }
    ++disc.Documents;
    // Links and special files count as documents but are no candidates for the largest file.
    if (!it->is_regular_file(e) || it->is_symlink(e)) continue;
    int64_t size = static_cast<int64_t>(it->file_size(e));
    if (size == disc.LargestSize) ++ties;
    if (size > disc.LargestSize) {
      disc.LargestSize = size;
      disc.Largest = fs::relative(it->path(), tree).string();
      ties = 0;
    }
  }
  // The path is relative to the tree, so "a/b.txt" becomes "a\b.txt", ready to follow "D:\" in the
  // expected log.
  std::replace(disc.Largest.begin(), disc.Largest.end(), '/', '\\');
  // With a tie the expected name would depend on the order of the walk, so the sample is refused
  // before a disc is made.
  if (e || disc.LargestSize == 0 || ties > 0) {
    why = "the sample tree has no single largest file";
    return false;
  }
  // The -abstract name has to agree with disc.Abstract above. RunQuiet gives 127 when the program
  // cannot be started, so a missing genisoimage ends here as well.
  if (RunQuiet({"genisoimage", "-quiet", "-R", "-V", "KORVOSAMPLE", "-abstract", "ABSTRACT.TXT", "-o",
                disc.Image, tree.string()}) != 0) {
    why = "genisoimage could not make the sample disc";
    return false;
  }
  return true;
}


// Unit 0 is D, unit 1 is E; unit 22 is Z, the last that still gives a letter.
inline std::string Letter(size_t unit) { return std::string(1, static_cast<char>('D' + unit)); }

// Builds one pattern for each log line, in order, for ExpectLines. Fixed text goes through Exact,
// while times and averages stay patterns. An empty pattern stands for an empty line. The list has
// 17 lines plus 11 for each disc, so one disc gives 28.
inline std::vector<std::string> ExpectedLog(const std::vector<Disc>& discs, const std::string& version) {
  std::vector<std::string> log = {
      Exact(std::string("Korvo v0.39, released 22nd May 2009  by ") + kMakerName),
      Exact(kMakerWebAddress),
      Exact(std::string("download actual version at: ") + kMakerDownloadAddress),
      Exact(std::string("distributed by ") + kDistributorName),
      Exact(kDistributorWebAddress),
      Exact(std::string("download actual version at: ") + kDistributorDownloadAddress),
      R"(Log created \d{4}/(0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01]) (1?\d|2[0-3]):[0-5]\d:[0-5]\d)",
      "",
      "",
      Exact("Found " + std::to_string(discs.size()) + " devices"),
  };
  std::string labels = "Available labels: ";
  // Each letter brings its own space, so two discs give "D E " and the line ends in a space that
  // the pattern requires.
  for (size_t u = 0; u < discs.size(); ++u) labels += Letter(u) + " ";
  log.push_back(Exact(labels));
  log.push_back(Exact("Detected device driver v" + version));
  log.push_back("");
  for (size_t u = 0; u < discs.size(); ++u) log.push_back(Exact("Recognized (" + Letter(u) + ":\\) as slave device"));
  for (size_t u = 0; u < discs.size(); ++u) log.push_back(Exact("Detected (" + Letter(u) + ":\\) as internal unit"));
  for (size_t u = 0; u < discs.size(); ++u) {
    std::string bytes;
    // Bytes are written in decimal with nothing between them: "AB" gives "6566" and a padding
    // space "32". The unsigned type keeps bytes above 127 from coming out negative.
    for (unsigned char c : discs[u].Abstract) bytes += std::to_string(c);
    // The 37 bytes leave 27 zeros of a 64-byte buffer, one digit each. An Abstract longer than 64
    // bytes would make the subtraction wrap around.
    bytes += std::string(64 - discs[u].Abstract.size(), '0');  // the closing zero, then the rest
    log.push_back(Exact("Loaded (" + Letter(u) + ":\\) abstract: " + bytes));
  }
  // Here the four lines of one disc stay together, unlike the loops above, which finish one kind
  // of line for all units first.
  for (size_t u = 0; u < discs.size(); ++u) {
    const Disc& d = discs[u];
    log.push_back(Exact("Search medium " + Letter(u) + ":\\"));
    log.push_back(Exact(std::to_string(d.Folders) + " folders"));
    log.push_back(Exact(std::to_string(d.Documents) + " documents"));
    log.push_back(Exact("Found file suitable for benchmarking: " + Letter(u) + ":\\" + d.Largest + ", " +
                        std::to_string(d.LargestSize) + " bytes"));
  }
  log.push_back("Detection taken " + kElapsed);
  log.push_back("");
  // The kind of benchmark is the outer loop: with two discs, "Reading" comes for D and then E
  // before "Random reading" starts.
  for (const char* prefix : {"Reading, unit ", "Random reading, unit ", "Random access, unit ", "Transfer, unit "})
    for (size_t u = 0; u < discs.size(); ++u) log.push_back(Exact(prefix + Letter(u) + ":\\ : ") + kAverage);
  log.push_back("Run taken " + kElapsed);
  log.push_back("");
  return log;
}

// Each line against its pattern; every line must end in end.
inline void ExpectLines(const std::string& text, const std::string& end, const std::vector<std::string>& patterns) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t stop = text.find(end, at);
    // The assertion leaves this function at once, which also keeps the next position from being
    // computed from npos. An empty text passes here and yields no lines.
    ASSERT_NE(stop, std::string::npos) << "the text does not end with a line end:\n" << text;
    lines.push_back(text.substr(at, stop - at));
    at = stop + end.size();
  }
  // Splitting at end alone would let a lone CR or LF through inside a line, for example when end
  // is LF and the text has CR LF.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a stray line break in \"" << line << "\"";
  }
  // Equal counts are required before the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), patterns.size()) << text;
  // The pattern has to cover the whole line, and a mismatch does not stop the loop, so one run
  // reports all the lines that differ.
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
        << "line " << i + 1 << ": \"" << lines[i] << "\" does not match \"" << patterns[i] << "\"";
}

// --- The status lines a full run shows, in order, with their colours (0 to 15).

struct Step {
  std::string Message;
  int Colour;
};

struct Benchmark {
  const char* OpeningLine;
  // Trailing spaces make this at least as long as the longest percentage text it replaces:
  // "performing raw read benchmark 97%  " has 35 characters, and so has its padded closing line.
  const char* ClosingLine;
  // The values shown for one unit; FullRun goes through them again for each further unit.
  std::vector<int> Percents;
};

inline std::vector<int> OneTo99() {
  std::vector<int> p;
  for (int i = 1; i <= 99; ++i) p.push_back(i);
  return p;
}

// The order is that of the status lines and matches the order of the averages in ExpectedLog. The
// transfer values are thirtieths rounded to whole percents, such as 2/30 to 7, and are the only
// ones to reach 100.
inline const Benchmark kBenchmarks[] = {
    {"performing raw read benchmark", "performed raw read benchmark       ",
     {5, 10, 15, 20, 26, 31, 36, 41, 46, 51, 56, 61, 66, 71, 77, 82, 87, 92, 97}},
    {"performing random read benchmark", "performed random read benchmark       ",
     {8, 15, 23, 30, 38, 45, 53, 60, 68, 75, 83, 90, 98}},
    {"performing random access benchmark", "performed random access benchmark          ", OneTo99()},
    {"performing transfer benchmark", "performed transfer benchmark          ",
     {3, 7, 10, 13, 17, 20, 23, 27, 30, 33, 37, 40, 43, 47, 50, 53, 57, 60, 63, 67, 70, 73, 77, 80, 83, 87, 90,
      93, 97, 100}},
};

// Upper bounds belong to their band: 5 gives 4, 25 gives 5, 26 gives 9 and 97 gives 10. The random
// read benchmark starts at 8 and so skips colour 4.
inline int ProgressColour(int percent) {
  if (percent <= 5) return 4;
  if (percent <= 25) return 5;
  if (percent <= 45) return 9;
  if (percent <= 65) return 11;
  if (percent <= 85) return 14;
  return 10;
}

// One status line: what it first shows, its rewrites, and the colour of each.
struct StatusLine {
  std::vector<Step> Drawings;
};

// The status lines up to the count of devices, the same in every run that finds no log.
inline std::vector<StatusLine> Opening(size_t units) {
  std::vector<StatusLine> lines;
  // Each step becomes a status line of its own with a single drawing, as none of these is
  // rewritten.
  for (const Step& s : std::vector<Step>{
           {"starting", 7}, {"searching log files", 7}, {"found no log", 2}, {"preparing new log file", 7},
           {"log could be called \"korvo001.txt\"", 15}, {"preparing log", 7}, {"creating log file", 7},
           {"starting timers", 7}, {"created \"korvo001.txt\"", 10}, {"begin logging", 7}, {"initing log", 7},
           {"log ready", 7}, {"making log headlines", 7}, {"checking version", 7}, {"saving log time", 7},
           {"log started correctly", 8}, {"starting detection", 7}, {"detecting devices", 7},
           {"devices: \"" + std::to_string(units) + "\"", 15}})
    lines.push_back(StatusLine{{s}});
  return lines;
}

// Gives 39 status lines whatever the number of units: 19 from Opening, 10 up to the benchmarks, 4
// benchmarks and 6 to close. More units lengthen just the drawings within the benchmark lines.
inline std::vector<StatusLine> FullRun(size_t units, const std::string& version) {
  std::vector<StatusLine> lines = Opening(units);
  for (const Step& s : std::vector<Step>{
           {"loading device labels", 7}, {"searching device driver", 7}, {"version \"" + version + "\"", 15},
           {"recognizing units", 7}, {"loading units informations", 7}, {"searching media structure", 7},
           {"finish detection", 7}, {"detection done", 8}, {"saving results", 7}, {"starting benchmarks", 7}})
    lines.push_back(StatusLine{{s}});
  for (const Benchmark& b : kBenchmarks) {
    // A benchmark is one status line drawn over and over: the bare opening text, the percentages,
    // then the closing text. Raw read on two units makes 1 + 2 * 19 + 1 = 40 drawings, with the
    // percentage falling back to 5 for the second unit.
    StatusLine line{{{b.OpeningLine, 7}}};
    for (size_t u = 0; u < units; ++u)
      for (int p : b.Percents)
        line.Drawings.push_back({std::string(b.OpeningLine) + " " + std::to_string(p) + "%  ", ProgressColour(p)});
    line.Drawings.push_back({b.ClosingLine, 15});
    lines.push_back(line);
  }
  for (const Step& s : std::vector<Step>{{"finish benchmarks", 7}, {"saving results", 7}, {"finishing log", 7},
                                         {"closing log file", 7}, {"log saved to \"korvo001.txt\"", 10},
                                         {"press enter to exit", 7}})
    lines.push_back(StatusLine{{s}});
  return lines;
}

// A run on a machine without a CD unit: the log holds its header and the count alone.
inline std::vector<StatusLine> NoDeviceRun() {
  // Opening ends with the count, here "0", and the five lines that follow replace detection and
  // benchmarks. The final prompt is "press enter", shorter than the one in FullRun.
  std::vector<StatusLine> lines = Opening(0);
  for (const Step& s : std::vector<Step>{{"no device found", 4}, {"finishing log", 7}, {"closing log file", 7},
                                         {"log saved to \"korvo001.txt\"", 10}, {"press enter", 7}})
    lines.push_back(StatusLine{{s}});
  return lines;
}

// These are plain texts and not patterns, so they are not escaped as in ExpectedLog. Both download
// addresses stand under a single heading here, whereas the log repeats the heading before each.
inline std::vector<std::string> Banner() {
  return {"Korvo v0.39",
          std::string("by ") + kMakerName,
          kMakerWebAddress,
          std::string("distributed by ") + kDistributorName,
          kDistributorWebAddress,
          "download actual version at:",
          kMakerDownloadAddress,
          kDistributorDownloadAddress};
}

}  // namespace korvo::testkit
