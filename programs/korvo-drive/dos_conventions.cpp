#include "drive/command_line/dos_options.h"
#include "programs/korvo-drive/conventions.h"

namespace korvo::drive {

namespace {

// Code page 437 has no eighth blocks: dots and dashes, then the three shades. Not the full
// block, which marks the status lines and which plain output therefore leaves out.
const SparkGlyphs kCodePage437Glyphs = {{"_", ".", ":", "-", "=", "\xB0", "\xB1", "\xB2"}, " "};

}  // namespace

const Conventions kDosConventions = {
    .Parse = ParseDosOptions,
    .Usage = kDosUsage,
    .Program = "KDRIVE",
    .UsageLine = nullptr,  // the usage is two lines on DOS: /? shows it
    .HelpHint = "Try 'KDRIVE /?'.",
    .NoDrive = "no CD unit found",
    .Style = {.Glyphs = &kCodePage437Glyphs, .ScanOption = "/SCAN"},
    .Replay = nullptr,
    .Draw = nullptr,
};

}  // namespace korvo::drive
