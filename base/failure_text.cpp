/*
 * Turns a failure code into words by walking a small constant table from the top and returning the
 * first match. The words are string literals, so a caller may keep the pointer for the whole run
 * and frees nothing.
 */
#include "base/failure_text.h"

#include "base/types.h"

namespace korvo {

namespace {

struct FailureRow {
  int Code;
  const char* Words;
};

constexpr FailureRow kFailures[] = {
    {code::kFileNotFound, "no file found"},     {code::kPathNotFound, "no path found"},
    {code::kAccessDenied, "access denied"},     {code::kInvalidHandle, "wrong file descriptor"},
    {code::kOutOfMemory, "out of memory"},      {code::kInvalidFormat, "unknown format"},
    {code::kDiskFull, "disk full"},             {code::kFileExists, "file exists"},
    {code::kDiskReadError, "read error"},       {code::kWriteProtected, "write protected"},
    {code::kDriveNotReady, "unit not ready"},   {code::kSeekError, "wrong structure"},
    {code::kUnknownMedium, "wrong medium"},     {code::kWriteFault, "write fault"},
    {code::kReadFault, "read error"},           {code::kGeneralFailure, "hardware error"},
    {code::kMediumChanged, "medium changed"},   {code::kFolderGone, "folder gone"},
    {code::kTooManyEntries, "too many entries"},
};

}  // namespace

const char* FailureText(int code) {
  for (const FailureRow& row : kFailures)
    if (row.Code == code) return row.Words;
  // kOk and kInvalidDrive have no row and end here; the result is never null, so it can go
  // straight into Text::Append.
  return "";
}

}  // namespace korvo
