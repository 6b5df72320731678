/*
 * Sorts the CD units by what DOS answers about each, then reads each unit's abstract, logging a
 * line per answer. Every pass walks from FirstUnit to UnitEnd and keeps the unit in run.CurUnit,
 * which the helpers read. The calls share one register set: a pass loads it, calls the interrupt
 * and finds the answer in it. Both entry points open a status line, and a unit with something to
 * tell closes that line and leaves its own open for the next EndStep.
 */
#include "detect/units.h"

#include "console/console.h"
#include "detect/driver.h"
#include "log/log_file.h"
#include "platform/platform.h"

namespace korvo {

namespace {

// "(" + letter + ":\)"
Text UnitTag(DriveNumber drive) { return Text("(").Append(UnitRoot(drive)).AppendChar(')'); }

void RemotePass(RunState& run) {
  // The counter is wider than CurUnit because UnitEnd may be 256, which an 8-bit counter would
  // never reach.
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit) {
    run.CurUnit = static_cast<uint8_t>(unit);
    run.Regs.AX() = irq::kIoctlRemote;
    // DOS counts drives from 1 here, 0 being the default drive, while CurUnit counts from 0: D: is
    // 3 and goes in as 4.
    run.Regs.BL() = static_cast<uint8_t>(run.CurUnit + 1);
    run.Pc.CallInterrupt(irq::kDos, run.Regs);
    const char* kind = run.Regs.DX() == irq::kRemoteAttribute ? " as slave device" : " as master device";
    WriteLogLine(run, Text("Recognized ").Append(UnitTag(run.CurUnit)).Append(kind));
  }
}

void ReportRemovable(RunState& run, uint16_t answer) {
  DriveNumber unit = run.CurUnit;
  // Only 0 and 1 are kinds of unit; a higher answer is an error code, and an invalid drive is told
  // apart from the rest.
  if (answer == 0 || answer == 1) {
    const char* kind = answer == 0 ? " as external unit" : " as internal unit";
    WriteLogLine(run, Text("Detected ").Append(UnitTag(unit)).Append(kind));
    return;
  }
  bool unsure = answer == code::kInvalidDrive;
  WriteLogLine(run, Text("Specification ").Append(UnitTag(unit)).Append(unsure ? " not sure" : " corrupted"));
  EndStep(run);
  Text status(unsure ? "unsure specification of " : "corrupted specification of ");
  ShowStep(run, status.Append(UnitRoot(unit)), unsure ? colour::kYellow : colour::kRed);
}

void RemovablePass(RunState& run) {
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit) {
    run.CurUnit = static_cast<uint8_t>(unit);
    // AX carries the function in and the answer out, so it is loaded again for each unit.
    run.Regs.AX() = irq::kIoctlRemovable;
    run.Regs.BL() = static_cast<uint8_t>(run.CurUnit + 1);
    run.Pc.CallInterrupt(irq::kDos, run.Regs);
    ReportRemovable(run, run.Regs.AX());
  }
}

void LogAbstract(RunState& run) {
  Text line("Loaded ");
  line.Append(UnitTag(run.CurUnit)).Append(" abstract: ");
  bool any = false;
  for (uint16_t i = 1; i <= kLabelBufferSize; ++i) any = any || run.Label(i) != 0;
  if (!any) {
    line.AppendChar('0');
  } else {
    // The entries are run together as decimal numbers, zeros included: 65, 66, 0 is written as
    // 65660.
    for (uint16_t i = 1; i <= kLabelBufferSize; ++i) line.AppendNumber(run.Label(i));
  }
  WriteLogLine(run, line);
}

// The extensions cannot tell why a unit's medium cannot be read; the platform can, and the
// user is told on the screen, where the log's layout stays as DOS would give it.
void ShowRemark(RunState& run) {
  Text remark = run.Pc.UnitRemark(run.CurUnit);
  if (remark.Length() == 0) return;
  EndStep(run);
  ShowStep(run, remark, colour::kYellow);
}

}  // namespace

Text UnitRoot(DriveNumber drive) { return Text().AppendChar(DriveLetter(drive)).Append(":\\"); }

void RecognizeUnits(RunState& run) {
  ShowStep(run, "recognizing units", colour::kLightGrey);
  EndLogLine(run);
  RemotePass(run);
  RemovablePass(run);
  EndStep(run);
}

void LoadUnitInformation(RunState& run) {
  ShowStep(run, "loading units informations", colour::kLightGrey);
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit) {
    run.CurUnit = static_cast<uint8_t>(unit);
    // Cleared for each unit, or a call that writes nothing would log the abstract of the unit
    // before.
    for (uint16_t i = 1; i <= kLabelBufferSize; ++i) run.Label(i) = 0;
    run.Regs.AX() = irq::kAbstract;
    // This call counts drives from 0, so CurUnit goes in without the 1 that the IOCTL calls add.
    run.Regs.CX() = run.CurUnit;
    run.Regs.ES = run.LabelBuffer.Segment;
    run.Regs.BX() = run.LabelBuffer.Offset;
    run.Pc.CallInterrupt(irq::kMultiplex, run.Regs);
    LogAbstract(run);
    ShowRemark(run);
  }
  EndStep(run);
}

}  // namespace korvo
