#include "programs/korvo-drive/unix_options.h"
#include "drive/saved_runs/replay.h"
#include "programs/korvo-drive/conventions.h"

namespace korvo::drive {

const Conventions kUnixConventions = {
    .Parse = ParseUnixOptions,
    .Usage = kUnixUsage,
    .Program = "korvo-drive",
    .UsageLine = "Usage: korvo-drive [OPTION]... [DEVICE]...",
    .HelpHint = "Try 'korvo-drive --help'.",
    .NoDrive = "no optical drive found",
    .Style = {.Glyphs = &kUtf8Glyphs, .ScanOption = "--scan"},
    .Replay = ReplaySavedRuns,
};

}  // namespace korvo::drive
