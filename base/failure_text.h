// The words for a failure code, one table for every line that names a failure: the log's
// failure lines, the survey's and the benchmarks'.
#pragma once

namespace korvo {

// "no file found", "unit not ready", "disk full", ...; empty for a code without words (18, the
// end of a listing, among them).
const char* FailureText(int code);

}  // namespace korvo
