#include "drive/findings/picture.h"

#include "base/utf8.h"
#include "drive/record/format.h"
#include "drive/record/rounding.h"
#include "platform/drive_host.h"

namespace korvo::drive {

namespace {

// The page in user units; it prints on one landscape page, however many panels it has.
constexpr uint32_t kWidth = 1000;
constexpr uint32_t kHeadHeight = 60;
constexpr uint32_t kPanelHeight = 560;
// The plot of a panel, from the panel's top.
constexpr uint32_t kPlotLeft = 90;
constexpr uint32_t kPlotTop = 76;
constexpr uint32_t kPlotWidth = 580;
constexpr uint32_t kPlotHeight = 330;
constexpr uint32_t kSideLeft = 730;
constexpr uint32_t kSideWidth = kWidth - 20 - kSideLeft;
constexpr uint8_t kYSteps = 5;

const char* const kCurveColours[kPanelCurves] = {"#1565c0", "#e65100"};
const char* const kUnreadableColour = "#c62828";
const char* const kNotReadColour = "#9e9e9e";

void Put(Sink& out, const char* s) { PutString(out, s); }

void PutText(Sink& out, const Text& t) { out.Put(t.Data(), t.Length()); }

// A coordinate in tenths of a unit, written with its one decimal.
void PutTenths(Sink& out, uint32_t tenths) {
  Text t;
  AppendFixed(t, tenths, 1);
  PutText(out, t);
}

void PutNumber(Sink& out, uint32_t n) {
  Text t;
  t.AppendNumber(n);
  PutText(out, t);
}

// <text x=".." y=".." ATTRS>escaped words</text>, x and y in whole units.
void PutTextNode(Sink& out, uint32_t x, uint32_t y, const char* attrs, const Text& words) {
  Put(out, "<text x=\"");
  PutNumber(out, x);
  Put(out, "\" y=\"");
  PutNumber(out, y);
  Put(out, "\" ");
  Put(out, attrs);
  Put(out, ">");
  PutXmlEscaped(out, words.Data(), words.Length());
  Put(out, "</text>\n");
}

// The advance of each printable ASCII character in the widest of the sans-serif faces a
// browser picks (DejaVu Sans Bold), in eighths of a thousandth of an em, rounded up: a text
// measured by it fits wherever the picture is drawn with a narrower one.
const uint8_t kAdvance[95] = {
    44, 57, 66, 105, 87, 126, 109, 39, 58, 58, 66, 105, 48, 52, 48, 46,
    87, 87, 87, 87, 87, 87, 87, 87, 87, 87, 50, 50, 105, 105, 105, 73,
    125, 97, 96, 92, 104, 86, 86, 103, 105, 47, 47, 97, 80, 125, 105, 107,
    92, 107, 97, 90, 86, 102, 97, 138, 97, 91, 91, 58, 46, 58, 105, 63,
    63, 85, 90, 75, 90, 85, 55, 90, 89, 43, 43, 84, 43, 131, 89, 86,
    90, 90, 62, 75, 60, 89, 82, 116, 81, 82, 73, 89, 46, 89, 105,
};

// A byte's share of a text's width in tenths of a unit at a font size: any letter beyond
// ASCII as wide as U+FFFD and the widest letters, a byte inside a UTF-8 sequence nothing.
uint32_t ByteTenths(uint8_t c, uint32_t size) {
  uint32_t per_mille = c >= 0x20 && c < 0x7F ? kAdvance[c - 0x20] * 8u : ((c & 0xC0) == 0x80 || c < 0x20 ? 0 : 1120);
  return (per_mille * size + 99) / 100;
}

uint32_t WidthTenths(const Text& t, uint16_t from, uint16_t to, uint32_t size) {
  uint32_t w = 0;
  for (uint16_t i = from; i < to; ++i) w += ByteTenths(t[i], size);
  return w;
}

// Bytes [from, to) of t, cut so that they and a "…" take at most room units, at a
// character's start; whole when they fit.
Text Fitted(const Text& t, uint16_t from, uint16_t to, uint32_t size, uint32_t room) {
  Text out;
  if (WidthTenths(t, from, to, size) <= room * 10) return out.Append(t.Data() + from, static_cast<uint16_t>(to - from));
  uint32_t w = ByteTenths(0xE2, size);  // the mark
  uint16_t end = from;
  while (end < to && w + ByteTenths(t[end], size) <= room * 10) w += ByteTenths(t[end++], size);
  while (end > from && (t[end] & 0xC0) == 0x80) --end;
  return out.Append(t.Data() + from, static_cast<uint16_t>(end - from)).Append("\xE2\x80\xA6");
}

void PutRect(Sink& out, uint32_t x10, uint32_t y10, uint32_t w10, uint32_t h10, const char* fill) {
  Put(out, "<rect x=\"");
  PutTenths(out, x10);
  Put(out, "\" y=\"");
  PutTenths(out, y10);
  Put(out, "\" width=\"");
  PutTenths(out, w10);
  Put(out, "\" height=\"");
  PutTenths(out, h10);
  Put(out, "\" fill=\"");
  Put(out, fill);
  Put(out, "\"/>\n");
}

void PutSvgLine(Sink& out, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, const char* attrs) {
  Put(out, "<line x1=\"");
  PutNumber(out, x1);
  Put(out, "\" y1=\"");
  PutNumber(out, y1);
  Put(out, "\" x2=\"");
  PutNumber(out, x2);
  Put(out, "\" y2=\"");
  PutNumber(out, y2);
  Put(out, "\" ");
  Put(out, attrs);
  Put(out, "/>\n");
}

// A text node cut to room units with a mark where it does not fit.
void PutFitted(Sink& out, uint32_t x, uint32_t y, const char* attrs, uint32_t size, const Text& words, uint32_t room) {
  PutTextNode(out, x, y, attrs, Fitted(words, 0, words.Length(), size, room));
}

constexpr uint32_t kSideSize = 12;
constexpr uint32_t kSideLine = 15;

// Lines of 12 units from y on, broken at blanks to fit room; a word longer than a line is cut
// with a mark. The y of the last line.
uint32_t PutWrapped(Sink& out, uint32_t x, uint32_t y, uint32_t room, const Text& t) {
  uint16_t at = 0;
  for (;;) {
    while (at < t.Length() && t[at] == ' ') ++at;
    // The longest run from at that fits and ends at a blank or at the end.
    uint16_t end = at;
    uint32_t w = 0;
    for (uint16_t i = at;; w += ByteTenths(t[i++], kSideSize)) {
      bool edge = i == t.Length() || t[i] == ' ';
      if (edge && w > room * 10) break;
      if (edge) end = i;
      if (i == t.Length()) break;
    }
    if (end == at) {
      while (end < t.Length() && t[end] != ' ') ++end;
    }
    PutTextNode(out, x, y, "font-size=\"12\"", Fitted(t, at, end, kSideSize, room));
    at = end;
    while (at < t.Length() && t[at] == ' ') ++at;
    if (at >= t.Length()) return y;
    y += kSideLine;
  }
}

// The smallest of 1, 2, 5 times a power of ten that is at least value / steps: the axis's step.
uint32_t NiceStep(uint32_t value, uint8_t steps) {
  uint32_t want = value / steps + (value % steps != 0 ? 1 : 0);
  if (want == 0) want = 1;
  static constexpr uint8_t kMantissas[] = {1, 2, 5};
  for (uint32_t power = 1;; power *= 10) {
    for (uint8_t m : kMantissas) {
      if (m * power >= want) return m * power;
    }
  }
}

uint32_t Fastest(const Panel& p) {
  uint32_t top = 0;
  for (uint8_t c = 0; c < p.CurveCount; ++c)
    for (uint16_t i = 0; i < p.Curves[c].PointCount; ++i)
      if (p.Curves[c].Points[i].KilobytesPerSecond > top) top = p.Curves[c].Points[i].KilobytesPerSecond;
  return top;
}

struct Frame {
  uint32_t Top;       // the panel's top
  uint32_t Capacity;  // sectors along the plot's width
  uint32_t TopKbps;   // kB/s at the plot's top
  uint8_t Shift;      // sectors and the capacity are taken this many bits down, for 32-bit sums
};

// Tenths of a unit across the page for a sector, and down it for a speed.
uint32_t X10(const Frame& f, uint32_t sector) {
  uint32_t s = (sector > f.Capacity ? f.Capacity : sector) >> f.Shift;
  uint32_t whole = f.Capacity >> f.Shift;
  return kPlotLeft * 10 + (s * (kPlotWidth * 10) + whole / 2) / (whole == 0 ? 1 : whole);
}
uint32_t Y10(const Frame& f, uint32_t kbps) {
  if (kbps > f.TopKbps) kbps = f.TopKbps;
  // kB/s stay below 2^32 / 3300 (1.3 GB/s) on any drive.
  return (f.Top + kPlotTop + kPlotHeight) * 10 - (kbps * (kPlotHeight * 10) + f.TopKbps / 2) / f.TopKbps;
}

void PutAxes(Sink& out, const Frame& f, const Panel& p, uint32_t step) {
  uint32_t top = f.Top + kPlotTop;
  uint32_t bottom = top + kPlotHeight;
  PutRect(out, kPlotLeft * 10, top * 10, kPlotWidth * 10, kPlotHeight * 10, "#fafafa");
  for (uint32_t v = 0; v <= f.TopKbps; v += step) {
    uint32_t y = Y10(f, v) / 10;
    PutSvgLine(out, kPlotLeft, y, kPlotLeft + kPlotWidth, y, "stroke=\"#dddddd\" stroke-width=\"1\"");
    Text t;
    t.AppendNumber(v);
    PutTextNode(out, kPlotLeft - 6, y + 4, "font-size=\"12\" text-anchor=\"end\"", t);
  }
  PutTextNode(out, 20, top - 10, "font-size=\"12\"", "kB/s");
  // The medium's own multiples on the right, when its 1x is known.
  if (p.OneXBytesPerSecond != 0) {
    // In kB/s at the 1x, to stay in 32 bits: 153.6 for a CD is 154, near enough for the ticks.
    uint32_t one_x = (p.OneXBytesPerSecond + 500) / 1000;
    uint32_t top_x = f.TopKbps / one_x;
    uint32_t x_step = NiceStep(top_x == 0 ? 1 : top_x, kYSteps);
    for (uint32_t x = 0; x * one_x <= f.TopKbps; x += x_step) {
      uint32_t y = Y10(f, x * p.OneXBytesPerSecond / 1000) / 10;
      PutSvgLine(out, kPlotLeft + kPlotWidth, y, kPlotLeft + kPlotWidth + 5, y, "stroke=\"#616161\"");
      Text t;
      t.AppendNumber(x).AppendChar('x');
      PutTextNode(out, kPlotLeft + kPlotWidth + 8, y + 4, "font-size=\"12\"", t);
    }
    PutTextNode(out, kPlotLeft + kPlotWidth + 8, top - 10, "font-size=\"12\"", "times 1x");
  }
  // Position along the disc: a tick at each quarter, in MiB.
  for (uint32_t q = 0; q <= 4; ++q) {
    uint32_t sector = f.Capacity / 4 * q + f.Capacity % 4 * q / 4;
    uint32_t x = X10(f, sector) / 10;
    PutSvgLine(out, x, bottom, x, bottom + 5, "stroke=\"#616161\"");
    Text t;
    AppendMebibytes(t, sector);
    PutTextNode(out, x, bottom + 18, "font-size=\"12\" text-anchor=\"middle\"", t);
  }
  PutTextNode(out, kPlotLeft + kPlotWidth / 2, bottom + 34, "font-size=\"12\" text-anchor=\"middle\"",
              "position on the disc");
  PutSvgLine(out, kPlotLeft, bottom, kPlotLeft + kPlotWidth, bottom, "stroke=\"#616161\"");
  PutSvgLine(out, kPlotLeft, top, kPlotLeft, bottom, "stroke=\"#616161\"");
  PutSvgLine(out, kPlotLeft + kPlotWidth, top, kPlotLeft + kPlotWidth, bottom, "stroke=\"#616161\"");
}

// The curve as a path, broken where a point has no figure; dots where the points are few.
void PutCurve(Sink& out, const Frame& f, const PanelCurve& c, uint8_t index) {
  const char* colour = kCurveColours[index];
  Put(out, "<path fill=\"none\" stroke=\"");
  Put(out, colour);
  Put(out, index == 0 ? "\" stroke-width=\"2\"" : "\" stroke-width=\"2\" stroke-dasharray=\"6 3\"");
  Put(out, " class=\"curve\" d=\"");
  bool pen_down = false;
  for (uint16_t i = 0; i < c.PointCount; ++i) {
    const CurvePoint& pt = c.Points[i];
    if (pt.KilobytesPerSecond == 0) {
      pen_down = false;
      continue;
    }
    Put(out, pen_down ? " L" : " M");
    PutTenths(out, X10(f, pt.Sector));
    Put(out, " ");
    PutTenths(out, Y10(f, pt.KilobytesPerSecond));
    pen_down = true;
  }
  Put(out, "\"/>\n");
  if (c.PointCount > 64) return;
  for (uint16_t i = 0; i < c.PointCount; ++i) {
    const CurvePoint& pt = c.Points[i];
    if (pt.KilobytesPerSecond == 0) continue;
    Put(out, "<circle cx=\"");
    PutTenths(out, X10(f, pt.Sector));
    Put(out, "\" cy=\"");
    PutTenths(out, Y10(f, pt.KilobytesPerSecond));
    Put(out, "\" r=\"3\" fill=\"");
    Put(out, colour);
    Put(out, "\"/>\n");
  }
}

// Spans along the position axis, each at least a unit wide so that a single sector shows.
void PutSpans(Sink& out, const Frame& f, const SectorSpan* spans, uint16_t count, uint32_t y, const char* fill) {
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t x1 = X10(f, spans[i].First);
    uint32_t x2 = X10(f, spans[i].Last + 1);
    uint32_t w = x2 > x1 + 10 ? x2 - x1 : 10;
    PutRect(out, x1, y * 10, w, 100, fill);
  }
}

// Under the plot, a band per curve: what could not be read, and what was not read.
uint32_t PutBands(Sink& out, const Frame& f, const Panel& p) {
  uint32_t y = f.Top + kPlotTop + kPlotHeight + 46;
  for (uint8_t c = 0; c < p.CurveCount; ++c) {
    const PanelCurve& curve = p.Curves[c];
    PutRect(out, kPlotLeft * 10, y * 10, kPlotWidth * 10, 100, "#eeeeee");
    PutSpans(out, f, curve.NotRead, curve.NotReadCount, y, kNotReadColour);
    PutSpans(out, f, curve.Unreadable, curve.UnreadableCount, y, kUnreadableColour);
    if (curve.Tag[0] != '\0') PutFitted(out, kPlotLeft - 6, y + 9, "font-size=\"11\" text-anchor=\"end\"", 11, curve.Tag, kPlotLeft - 10);
    y += 14;
  }
  // The legend, each entry as long as its words, a curve's cut so that all fit the page.
  y += 8;
  uint32_t x = kPlotLeft;
  for (uint8_t c = 0; c < p.CurveCount; ++c) {
    PutSvgLine(out, x, y, x + 24, y, c == 0 ? "stroke=\"#1565c0\" stroke-width=\"2\""
                                            : "stroke=\"#e65100\" stroke-width=\"2\" stroke-dasharray=\"6 3\"");
    Text label(p.Curves[c].Label[0] != '\0' ? p.Curves[c].Label : "transfer rate");
    Text words = Fitted(label, 0, label.Length(), 12, 300);
    PutTextNode(out, x + 30, y + 4, "font-size=\"12\"", words);
    x += 30 + (WidthTenths(words, 0, words.Length(), 12) + 9) / 10 + 24;
  }
  PutRect(out, x * 10, (y - 5) * 10, 100, 100, kUnreadableColour);
  PutTextNode(out, x + 16, y + 4, "font-size=\"12\"", "unreadable");
  x += 100;
  PutRect(out, x * 10, (y - 5) * 10, 100, 100, kNotReadColour);
  PutTextNode(out, x + 16, y + 4, "font-size=\"12\"", "not read");
  return y;
}

constexpr uint32_t kBarWidth = 240;

// A bar's length in tenths of a unit: time as a share of the worst, in 32-bit sums.
uint32_t BarTenths(uint32_t time, uint32_t worst) {
  uint8_t shift = 0;
  while ((worst >> shift) > 0xFFFFFFFFu / (kBarWidth * 10)) ++shift;
  uint32_t whole = worst >> shift;
  return whole == 0 ? 0 : ((time >> shift) * (kBarWidth * 10) + whole / 2) / whole;
}

// Beside the plot: each kind of access time as a bar of its average and one of its worst,
// on one scale, then the notes.
void PutSide(Sink& out, const Frame& f, const Panel& p) {
  uint32_t y = f.Top + kPlotTop + 4;
  PutTextNode(out, kSideLeft, y, "font-size=\"14\" font-weight=\"bold\"", "access times");
  y += 10;
  uint32_t worst = 0;
  for (uint8_t i = 0; i < p.AccessCount; ++i)
    if (p.Access[i].WorstMicroseconds > worst) worst = p.Access[i].WorstMicroseconds;
  if (p.AccessCount == 0 && p.AccessNote[0] != '\0') y = PutWrapped(out, kSideLeft, y + 14, kSideWidth, p.AccessNote) + 6;
  for (uint8_t i = 0; i < p.AccessCount; ++i) {
    const PanelAccess& a = p.Access[i];
    Text t(a.Label);
    t.Append(": ");
    if (a.Reads == 0) {
      y = PutWrapped(out, kSideLeft, y + 14, kSideWidth, t.AppendChar('-')) + 6;
      continue;
    }
    AppendMilliseconds(t, a.AverageMicroseconds);
    t.Append(", worst ");
    AppendMilliseconds(t, a.WorstMicroseconds);
    y = PutWrapped(out, kSideLeft, y + 14, kSideWidth, t);
    uint32_t full = BarTenths(a.WorstMicroseconds, worst);
    uint32_t mean = BarTenths(a.AverageMicroseconds, worst);
    PutRect(out, kSideLeft * 10, (y + 6) * 10, full, 80, "#bbdefb");
    PutRect(out, kSideLeft * 10, (y + 6) * 10, mean, 80, kCurveColours[0]);
    y += 24;
  }
  y += 10;
  for (uint8_t i = 0; i < p.NoteCount; ++i) y = PutWrapped(out, kSideLeft, y, kSideWidth, p.Notes[i]) + 18;
}

void DrawPanel(Sink& out, const Panel& p, uint32_t top) {
  Put(out, "<g class=\"drive\">\n");
  PutFitted(out, 20, top + 26, "font-size=\"17\" font-weight=\"bold\"", 17, p.Title, kWidth - 40);
  PutFitted(out, 20, top + 48, "font-size=\"13\"", 13, p.Medium, kWidth - 40);
  uint32_t fastest = Fastest(p);
  uint32_t step = NiceStep(fastest == 0 ? 1 : fastest, kYSteps);
  uint32_t top_kbps = fastest == 0 ? step * kYSteps : (fastest / step + (fastest % step != 0 ? 1 : 0)) * step;
  uint8_t shift = 0;
  while ((p.Capacity >> shift) > 0xFFFFFFFFu / (kPlotWidth * 10)) ++shift;
  Frame f{top, p.Capacity, top_kbps, shift};
  PutAxes(out, f, p, step);
  for (uint8_t c = 0; c < p.CurveCount; ++c) PutCurve(out, f, p.Curves[c], c);
  PutBands(out, f, p);
  PutSide(out, f, p);
  Put(out, "</g>\n");
}

}  // namespace

void PutXmlEscaped(Sink& out, const char* s, uint32_t count) {
  PutUtf8(out, s, count, "\xEF\xBF\xBD", 3, [](Sink& o, uint8_t c) {
    switch (c) {
      case '&': Put(o, "&amp;"); break;
      case '<': Put(o, "&lt;"); break;
      case '>': Put(o, "&gt;"); break;
      case '"': Put(o, "&quot;"); break;
      case '\'': Put(o, "&apos;"); break;
      default:
        // XML 1.0 allows no control character but tab and the line ends; none belongs in a name.
        if (c >= 0x20 && c != 0x7F) o.Put(reinterpret_cast<const char*>(&c), 1);
    }
  });
}

void StartPicture(Sink& out, const PictureHead& head, uint8_t count) {
  uint32_t height = kHeadHeight + kPanelHeight * (count == 0 ? 1 : count);
  Put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  Put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"277mm\" height=\"190mm\" "
           "viewBox=\"0 0 ");
  PutNumber(out, kWidth);
  Put(out, " ");
  PutNumber(out, height);
  Put(out, "\" preserveAspectRatio=\"xMidYMin meet\" font-family=\"sans-serif\" fill=\"#212121\">\n");
  Put(out, "<title>");
  PutXmlEscaped(out, head.Title.Data(), head.Title.Length());
  Put(out, "</title>\n");
  Put(out, "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  // The date at the right, what the run was beside it in what is left.
  Text date = Fitted(head.Date, 0, head.Date.Length(), 13, kWidth / 2);
  PutTextNode(out, kWidth - 20, 28, "font-size=\"13\" text-anchor=\"end\"", date);
  PutFitted(out, 20, 28, "font-size=\"20\" font-weight=\"bold\"", 20, head.Title,
            kWidth - 60 - (WidthTenths(date, 0, date.Length(), 13) + 9) / 10);
  PutFitted(out, 20, 48, "font-size=\"12\"", 12, head.System, kWidth - 40);
  if (count == 0) PutTextNode(out, 20, kHeadHeight + 30, "font-size=\"14\"", "no drive");
}

void PutPanel(Sink& out, const Panel& panel, uint8_t index) { DrawPanel(out, panel, kHeadHeight + kPanelHeight * index); }

void EndPicture(Sink& out) { Put(out, "</svg>\n"); }

void WritePicture(Sink& out, const PictureHead& head, const Panel* panels, uint8_t count) {
  StartPicture(out, head, count);
  for (uint8_t i = 0; i < count; ++i) PutPanel(out, panels[i], i);
  EndPicture(out);
}

}  // namespace korvo::drive
