/*
 * Asks the CD-ROM extensions for the drive count, drive letters, signature and version. The steps
 * hand results on through run.Regs: DetectDevices leaves the count in BX and the first drive in
 * CX, LoadDeviceLabels saves both, and SearchDeviceDriver uses CX again. They must run in that
 * order, with no other use of those registers between them.
 */
#include "detect/driver.h"

#include "console/console.h"
#include "log/log_file.h"
#include "platform/platform.h"

namespace korvo {

uint16_t UnitEnd(const RunState& run) {
  // The sum is made in 16 bits, so 250 + 10 gives 260 and is cut to 256 instead of wrapping.
  uint16_t end = static_cast<uint16_t>(run.FirstUnit + run.UnitCount);
  return end > 256 ? 256 : end;
}

uint16_t DetectDevices(RunState& run) {
  ShowStep(run, "starting detection", colour::kLightGrey);
  run.DetectStart = run.Pc.ReadTime();
  run.DetectStartStamp = run.Pc.ReadMonotonic();
  EndStep(run);

  ShowStep(run, "detecting devices", colour::kLightGrey);
  run.Regs.AX() = irq::kInstallCheck;
  // If nothing answers the interrupt, this 0 remains and is the count.
  run.Regs.BX() = 0;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  uint16_t count = run.Regs.BX();
  WriteLogLine(run, Text("Found ").AppendNumber(count).Append(" devices"));
  EndStep(run);

  ShowStep(run, Text("devices: \"").AppendNumber(count).AppendChar('"'), colour::kWhite);
  return count;
}

void LoadDeviceLabels(RunState& run) {
  EndStep(run);
  ShowStep(run, "loading device labels", colour::kLightGrey);
  // Both must be saved before BX is loaded with the buffer's offset below.
  run.FirstUnit = run.Regs.CL();
  run.UnitCount = run.Regs.BL();

  run.Regs.AX() = irq::kDriveLetters;
  run.Regs.ES = run.LabelBuffer.Segment;
  run.Regs.BX() = run.LabelBuffer.Offset;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);

  Text line("Available labels: ");
  // Scans the whole buffer, whatever the count; a zero entry is skipped as empty.
  for (uint16_t i = 1; i <= kLabelBufferSize; ++i) {
    if (run.Label(i) != 0) line.AppendChar(DriveLetter(run.Label(i))).AppendChar(' ');
  }
  WriteLogLine(run, line);
  EndStep(run);
}

bool SearchDeviceDriver(RunState& run) {
  ShowStep(run, "searching device driver", colour::kLightGrey);
  // CX still names the first drive, as the count query left it.
  run.Regs.AX() = irq::kDriveCheck;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  if (run.Regs.BX() != irq::kSignature || run.Regs.AX() == 0) {
    WriteLogLine(run, "No device driver detected");
    EndStep(run);
    ShowDone(run, "no driver detected", colour::kRed);
    return false;
  }

  run.Regs.AX() = irq::kVersion;
  run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
  Text version;
  version.AppendNumber(run.Regs.BH()).AppendChar('.').AppendNumber(run.Regs.BL());
  WriteLogLine(run, Text("Detected device driver v").Append(version));
  EndStep(run);
  ShowDone(run, Text("version \"").Append(version).AppendChar('"'), colour::kWhite);
  return true;
}

}  // namespace korvo
