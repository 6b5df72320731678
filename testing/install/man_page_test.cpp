// The manual pages as man shows them, built from docs/man/: each lists the options and exit
// codes that its program's --help prints, and both pages have the usual sections,
// fit an 80-column terminal and draw no warning from groff.
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/install/usage_text.h"

namespace korvo::usage_text {
namespace {

// A shell command's standard output (standard error too where the command says 2>&1).
std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  int code = pclose(p);
  if (status != nullptr) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  return out;
}

std::string Page(const std::string& name) { return std::string(KORVO_MAN_DIR) + "/" + name + ".1"; }

// The page as man renders it for a terminal of width columns. A width too wide to fold
// anything gives each paragraph one line, which the comparisons below read.
std::vector<std::string> Rendered(const std::string& name, int width) {
  return TextLines(Output("MANWIDTH=" + std::to_string(width) + " MANPAGER=cat LC_ALL=C.UTF-8 man -l '" +
                          Page(name) + "' 2>&1"));
}

constexpr int kUnfolded = 2000;

// The rows of one section: from its heading to the next heading.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading) {
  std::vector<std::string> rows;
  size_t at = LineStarting(lines, heading);
  for (size_t i = at + 1; i < lines.size() && !std::regex_match(lines[i], std::regex("[A-Z][A-Z ]*")); ++i) {
    rows.push_back(lines[i]);
  }
  return rows;
}

class ManPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Output("command -v man").empty()) GTEST_SKIP() << "man (man-db) is not installed";
  }
};

// For each program: every option of the help, in its order and with its argument, is an entry
// of OPTIONS; every exit code of the help is one of EXIT STATUS, whose text starts with the
// help's.
TEST_F(ManPageTest, OptionsAndExitCodesAgreeWithTheHelp) {
  struct Program {
    const char* name;
    const char* binary;
    size_t least_options, least_codes;
  } programs[] = {
      {"korvo", KORVO_BINARY, 2, 4},
      {"korvo-drive", KORVO_DRIVE_BINARY, 4, 7},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    int status = -1;
    std::vector<std::string> help = TextLines(Output(std::string("'") + p.binary + "' --help", &status));
    ASSERT_EQ(status, 0);
    std::vector<std::string> page = Rendered(p.name, kUnfolded);

    std::vector<std::string> options = OptionRows(help, 2, '-');
    ASSERT_GE(options.size(), p.least_options) << "the help's options were not found";
    EXPECT_EQ(OptionRows(Section(page, "OPTIONS"), 7, '-'), options);

    std::vector<ExitRow> codes = ExitRows(help, LineStarting(help, "Exit status") + 1, 2);
    ASSERT_GE(codes.size(), p.least_codes) << "the help's exit codes were not found";
    std::vector<ExitRow> listed = ExitRows(page, LineStarting(page, "EXIT STATUS") + 1, 7);
    ASSERT_EQ(listed.size(), codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(listed[i].Code, codes[i].Code);
      EXPECT_EQ(listed[i].Meaning.substr(0, codes[i].Meaning.size()), codes[i].Meaning)
          << "exit code " << codes[i].Code;
    }
  }
}

// Both pages: the sections a reader looks for, in the usual order; a NAME line that whatis and
// apropos can read; the version put in by the build; 80 columns; no warning from groff.
TEST_F(ManPageTest, UsualSectionsInEightyColumnsWithoutWarnings) {
  const std::vector<std::string> kSections = {"NAME",        "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                              "FILES",       "ENVIRONMENT", "EXAMPLES", "SEE ALSO"};
  for (const char* name : {"korvo", "korvo-drive"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> lines = Rendered(name, 80);
    std::vector<std::string> headings;
    for (const std::string& line : lines) {
      if (std::find(kSections.begin(), kSections.end(), line) != kSections.end()) headings.push_back(line);
    }
    EXPECT_EQ(headings, kSections);
    std::vector<std::string> title = Section(lines, "NAME");
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(std::regex_match(Folded(title[0]), std::regex(std::string(name) + " - \\S.*"))) << title[0];
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex("^Korvo \\d+\\.\\d\\d "))) << lines.back();
    for (const std::string& line : lines) {
      size_t columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;  // UTF-8: count the first bytes
      EXPECT_LE(columns, 80u) << line;
    }
    int status = -1;
    std::string warnings = Output("groff -man -ww -z '" + Page(name) + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(warnings, "");
  }
}

}  // namespace
}  // namespace korvo::usage_text
