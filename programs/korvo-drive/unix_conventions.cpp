#include "drive/command_line/unix_options.h"
#include "drive/saved_runs/replay.h"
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
