// Linux tests: the environment the tests of the real terminal and of whole runs rely on, set
// before any test starts, whatever the caller's (a CI's TERM=dumb, no LANG, a COLUMNS or
// NO_COLOR of its own): a terminal that takes colours, UTF-8, the width from the terminal
// itself. A test that wants another TERM or NO_COLOR sets it itself.
#include <stdlib.h>

namespace {

const bool kEnvironmentSet = [] {
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("COLUMNS");
  unsetenv("LINES");
  unsetenv("NO_COLOR");
  return true;
}();

}  // namespace
