#include "drive/replay.h"
#include "drive/unix_options.h"
#include "programs/korvo-drive/conventions.h"

namespace korvo::drive {

const Conventions kUnixConventions = {
    .Parse = ParseUnixOptions,
    .Usage = kUnixUsage,
    .Program = "korvo-drive",
    .HelpHint = "Try 'korvo-drive --help'.",
    .NoDrive = "no optical drive found",
    .Style = {.Glyphs = &kUtf8Glyphs, .ScanOption = "--scan"},
    .Replay = ReplaySavedRuns,
};

}  // namespace korvo::drive
