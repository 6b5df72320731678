// The run as a picture: one SVG 1.1 document, a panel per drive, with the transfer rate across
// the disc, what could not be read, the rotation, the access times and the drive's identity.
// Plain SVG: no scripts, no fonts or files of its own, one printed page.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "base/text.h"

namespace korvo::drive {

// One point of a transfer curve: where on the disc, and how fast.
struct CurvePoint {
  uint32_t Sector = 0;
  uint32_t KilobytesPerSecond = 0;  // 0: no figure there (not drawn)
};

struct SectorSpan {
  uint32_t First = 0;
  uint32_t Last = 0;  // inclusive
};

// A curve and what was met along it.
struct PanelCurve {
  const char* Label = "";  // the legend's words for it, empty for a run drawn alone
  const char* Tag = "";    // its band's, beside the plot: "A"
  const CurvePoint* Points = nullptr;
  uint16_t PointCount = 0;
  const SectorSpan* Unreadable = nullptr;
  uint16_t UnreadableCount = 0;
  const SectorSpan* NotRead = nullptr;
  uint16_t NotReadCount = 0;
};

struct PanelAccess {
  const char* Label = "";  // "random", "1/3 stroke", "full stroke"
  uint16_t Reads = 0;
  uint32_t AverageMicroseconds = 0;
  uint32_t WorstMicroseconds = 0;
};

constexpr uint8_t kPanelCurves = 2;  // a run, and the one it is compared with
constexpr uint8_t kPanelAccess = 3;
constexpr uint8_t kPanelNotes = 7;

// What one drive's panel shows.
struct Panel {
  Text Title;   // "/dev/sr0  QEMU DVD-ROM 2.5+"
  Text Medium;  // "DVD-ROM, 524288 sectors (1024.0 MiB)"
  uint32_t Capacity = 0;          // sectors: the position axis runs from 0 to here
  uint32_t OneXBytesPerSecond = 0;  // the medium's 1x, for the second axis; 0 when unknown
  uint8_t CurveCount = 0;
  PanelCurve Curves[kPanelCurves];
  uint8_t AccessCount = 0;
  PanelAccess Access[kPanelAccess];  // a kind with no read shows "-"
  const char* AccessNote = "";       // under the heading when there are no access figures
  uint8_t NoteCount = 0;
  Text Notes[kPanelNotes];  // lines beside the plot: the rotation, the first access, the result
};

// The document's head: what the run was and when.
struct PictureHead {
  Text Title;   // "korvo-drive 0.39"
  Text System;  // "Linux 6.1.0-..."
  Text Date;    // "2026-12-24T21:30:05"
};

// The picture a panel at a time, so that only one need be held: the head with room for count
// panels, each panel (index from 0), the end.
void StartPicture(Sink& out, const PictureHead& head, uint8_t count);
void PutPanel(Sink& out, const Panel& panel, uint8_t index);
void EndPicture(Sink& out);

void WritePicture(Sink& out, const PictureHead& head, const Panel* panels, uint8_t count);

// The escaped text of an SVG text node or attribute: &, <, >, " and ' as entities, a control
// byte left out, a byte that is not part of a well-formed UTF-8 sequence as U+FFFD.
void PutXmlEscaped(Sink& out, const char* s, uint32_t count);

}  // namespace korvo::drive
