#include "platform/document_name.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo {
namespace {

TEST(NumberedNameTest, PutsTheNumberBeforeTheExtensionOfTheLastPart) {
  struct Case {
    const char* path;
    uint16_t n;
    uint8_t base_most;
    const char* name;
  } cases[] = {
      {"report.json", 1, 0, "report-1.json"},
      {"out/r.json", 12, 0, "out/r-12.json"},
      {"report", 2, 0, "report-2"},
      {"run.d/report", 3, 0, "run.d/report-3"},   // a dot in a folder's name is no extension's
      {".profile", 1, 0, ".profile-1"},           // nor one that begins the name
      {"a.b.json", 1, 0, "a.b-1.json"},
      {"G:\\REPORT.JSN", 1, 8, "G:\\REPORT-1.JSN"},
      {"G:\\KDRIVEAB.JSN", 1, 8, "G:\\KDRIVE-1.JSN"},   // cut to DOS's eight characters
      {"D:KDRIVEAB.JSN", 123, 8, "D:KDRI-123.JSN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(NumberedName(c.path, c.n, c.base_most).CStr()), c.name) << c.path;
  }
}

}  // namespace
}  // namespace korvo
