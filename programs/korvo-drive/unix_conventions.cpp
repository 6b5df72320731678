/*
 * Fills in the conventions through which the shared drive program reaches the Unix parser, help,
 * messages, saved-run reader and picture.
 */
#include "drive/findings/run_picture.h"
#include "drive/saved_runs/replay.h"
#include "programs/korvo-drive/conventions.h"
#include "programs/korvo-drive/unix_options.h"

namespace korvo::drive {

namespace {

// Gives DrawRun the signature the Draw entry needs, turning the run's facts into its heading.
void Draw(Sink& out, const RunFacts& facts, const DriveEntry* entries, uint8_t count) {
  DrawRun(out, HeadOf(facts), entries, count);
}

}  // namespace

const Conventions kUnixConventions = {
    .Parse = ParseUnixOptions,
    .Usage = kUnixUsage,
    .Program = "korvo-drive",
    .UsageLine = "Usage: korvo-drive [OPTION]... [DEVICE]...",
    .HelpHint = "Try 'korvo-drive --help'.",
    .NoDrive = "no optical drive found",
    .Style = {.Glyphs = &kUtf8Glyphs, .ScanOption = "--scan"},
    .Replay = ReplaySavedRuns,
    .Draw = Draw,
};

}  // namespace korvo::drive
