#include "platform/dos/console.h"

#include "platform/dos/machine.h"
#include "base/types.h"

namespace korvo::dos {

namespace {

constexpr uint8_t kBreakVector = 0x1B;
constexpr uint8_t kCtrlCVector = 0x23;
constexpr uint8_t kCriticalVector = 0x24;
constexpr uint8_t kVectors[3] = {kBreakVector, kCtrlCVector, kCriticalVector};

constexpr uint8_t kBios = 0x10;
constexpr uint8_t kKeyboard = 0x16;
constexpr uint16_t kZeroFlag = 0x40;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kDos = 0x21;
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kBiosRows = 0x84;  // rows minus one, EGA and later
constexpr uint16_t kBiosPageStart = 0x4E;

void SetVector(uint8_t number, uint16_t segment, uint16_t offset) {
  Regs r = DosCall(static_cast<uint16_t>(0x2500 | number));
  r.DS = segment;
  r.DX() = offset;
  Raise(kDos, r);
}

uint32_t GetVector(uint8_t number) {
  Regs r = DosCall(static_cast<uint16_t>(0x3500 | number));
  Raise(kDos, r);
  return (static_cast<uint32_t>(r.ES) << 16) | r.BX();
}

uint16_t CodeOffset(void (*f)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(f)); }

// Device information of a handle (IOCTL 4400h); 0 when the call fails.
uint16_t DeviceInfo(uint16_t handle) {
  Regs r = DosCall(0x4400);
  r.BX() = handle;
  Raise(kDos, r);
  return (r.Flags & kCarryFlag) != 0 ? 0 : r.DX();
}

constexpr uint16_t kIsDevice = 0x80;
constexpr uint16_t kConsoleInput = 0x01;
constexpr uint16_t kConsoleOutput = 0x02;

void WriteHandle(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  Regs r = DosCall(0x4000);
  r.BX() = handle;
  r.CX() = count;
  r.DX() = Near(bytes);
  Raise(kDos, r);
}

// One byte from standard input: 1 with it, 0 at end of input or on failure.
int ReadHandle(uint8_t& c) {
  Regs r = DosCall(0x3F00);
  r.BX() = 0;
  r.CX() = 1;
  r.DX() = Near(&c);
  Raise(kDos, r);
  if ((r.Flags & kCarryFlag) != 0) return 0;
  return r.AX() == 1 ? 1 : 0;
}

// Redirected output is read as text: control bytes become "?".
uint8_t Plain(uint8_t c) { return c < 32 ? '?' : c; }

}  // namespace

void DosConsole::InstallHandlers() {
  if (handlers_) return;
  for (int i = 0; i < 3; ++i) old_vectors_[i] = GetVector(kVectors[i]);
  SetVector(kBreakVector, CodeSegment(), CodeOffset(korvo_break_handler));
  SetVector(kCtrlCVector, CodeSegment(), CodeOffset(korvo_break_handler));
  SetVector(kCriticalVector, CodeSegment(), CodeOffset(korvo_critical_handler));
  handlers_ = true;
}

void DosConsole::RestoreHandlers() {
  if (!handlers_) return;
  for (int i = 0; i < 3; ++i) {
    SetVector(kVectors[i], static_cast<uint16_t>(old_vectors_[i] >> 16),
              static_cast<uint16_t>(old_vectors_[i] & 0xFFFF));
  }
  handlers_ = false;
}

void DosConsole::Start() {
  InstallHandlers();
  uint16_t info = DeviceInfo(1);
  screen_ = (info & kIsDevice) != 0 && (info & kConsoleOutput) != 0;
  ClearRow();
  if (!screen_) {
    CheckBreak();
    return;
  }
  Regs r;
  r.AX() = 0x0F00;
  Raise(kBios, r);
  uint8_t mode = r.AL();
  if (mode != 2 && mode != 3 && mode != 7) {
    r.AX() = 0x0003;
    Raise(kBios, r);
    mode = 3;
  }
  video_segment_ = mode == 7 ? 0xB000 : 0xB800;
  page_start_ = PeekWord(kBiosData, kBiosPageStart);
  uint8_t rows = static_cast<uint8_t>(PeekByte(kBiosData, kBiosRows) + 1);
  rows_ = rows >= 25 && rows <= 60 ? rows : 25;
  r.AX() = 0x0300;
  r.BX() = 0;
  Raise(kBios, r);
  column_ = static_cast<uint8_t>(r.DL() + 1);
  row_ = static_cast<uint8_t>(r.DH() + 1);
  if (column_ > kColumns) column_ = kColumns;
  if (row_ > rows_) row_ = rows_;
  r.AX() = 0x0800;
  r.BX() = 0;
  Raise(kBios, r);
  found_attribute_ = r.AH();
  attribute_ = found_attribute_;
  CheckBreak();
}

void DosConsole::Clear() {
  CheckBreak();
  if (screen_) {
    Regs r;
    r.AX() = 0x0600;
    r.BH() = attribute_;
    r.CX() = 0;
    r.DH() = static_cast<uint8_t>(rows_ - 1);
    r.DL() = kColumns - 1;
    Raise(kBios, r);
  }
  ClearRow();
  column_ = 1;
  row_ = 1;
  PlaceCursor();
}

void DosConsole::SetColour(uint8_t colour) {
  CheckBreak();
  attribute_ = static_cast<uint8_t>((found_attribute_ & 0xF0) | (colour & 15));
}

void DosConsole::Write(const Text& text) {
  CheckBreak();
  for (uint16_t i = 0; i < text.Length(); ++i) Put(text[i]);
  PlaceCursor();
}

void DosConsole::WriteChar(uint8_t c) {
  CheckBreak();
  Put(c);
  PlaceCursor();
}

void DosConsole::EndRow() {
  CheckBreak();
  NextRow();
  PlaceCursor();
}

void DosConsole::ReadCursor(uint8_t& column, uint8_t& row) {
  CheckBreak();
  column = column_;
  row = row_;
}

void DosConsole::MoveCursor(uint8_t column, uint8_t row) {
  CheckBreak();
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return;
  if (!screen_ && row != row_) {
    if (!RowEmpty()) EmitRow();
    ClearRow();
  }
  column_ = column;
  row_ = row;
  PlaceCursor();
}

void DosConsole::Pause(uint16_t milliseconds) {
  CheckBreak();
  // BIOS wait (INT 15h, 86h): CX:DX microseconds.
  uint32_t micro = static_cast<uint32_t>(milliseconds) * 1000;
  Regs r;
  r.AX() = 0x8600;
  r.CX() = static_cast<uint16_t>(micro >> 16);
  r.DX() = static_cast<uint16_t>(micro & 0xFFFF);
  Raise(0x15, r);
  CheckBreak();
}

void DosConsole::ReadLine() {
  CheckBreak();
  uint16_t info = DeviceInfo(0);
  bool keyboard = (info & kIsDevice) != 0 && (info & kConsoleInput) != 0;
  if (!keyboard) {
    // A file or a device that is not the keyboard: up to CR or LF, or the end of input.
    uint8_t c = 0;
    while (ReadHandle(c) == 1 && c != '\r' && c != '\n') CheckBreak();
    CheckBreak();
    return;
  }
  // The keyboard through the BIOS: DOS's own keyboard calls would echo a Ctrl-C themselves.
  for (;;) {
    CheckBreak();
    Regs r;
    r.AX() = 0x0100;  // a key waiting? (zero flag clear when one is)
    Raise(kKeyboard, r);
    if ((r.Flags & kZeroFlag) != 0) {
      Regs idle;
      idle.AX() = 0x1680;  // give the time slice away under a multitasker
      Raise(0x2F, idle);
      continue;
    }
    r.AX() = 0x0000;
    Raise(kKeyboard, r);
    if (r.AL() == kCtrlC) {
      Break();
      return;
    }
    if (r.AL() == '\r' || r.AL() == '\n') return;
  }
}

void DosConsole::Exit(uint8_t code) {
  CheckBreak();
  if (!screen_ && !RowEmpty()) EmitRow();
  RestoreHandlers();
  Regs r = DosCall(static_cast<uint16_t>(0x4C00 | code));
  Raise(kDos, r);
  for (;;) {
  }
}

bool DosConsole::BreakPending() {
  CheckBreak();
  return pending_;
}

void DosConsole::CheckBreak() {
  CheckBreakFlag();
  // A Ctrl-C typed during the run waits in the keyboard buffer: nothing of DOS looks at it.
  Regs r;
  r.AX() = 0x0100;
  Raise(kKeyboard, r);
  if ((r.Flags & kZeroFlag) == 0 && r.AL() == kCtrlC) {
    r.AX() = 0x0000;
    Raise(kKeyboard, r);
    Break();
  }
}

void DosConsole::Break() {
  if (deferred_) {
    pending_ = true;
    return;
  }
  Put('^');
  Put('C');
  NextRow();
  PlaceCursor();
  RestoreHandlers();
  if (break_action_ != nullptr) break_action_(break_context_);
  Regs r = DosCall(0x4CFF);
  Raise(kDos, r);
  for (;;) {
  }
}

// The cursor is left where it was; the caller places it when its text is out.
void DosConsole::Put(uint8_t c) {
  if (screen_) {
    // Written as a cell: every byte shows its code page 437 glyph.
    uint16_t cell = static_cast<uint16_t>(((row_ - 1) * kColumns + (column_ - 1)) * 2);
    PokeWord(video_segment_, static_cast<uint16_t>(page_start_ + cell), static_cast<uint16_t>((attribute_ << 8) | c));
  } else {
    cells_[column_ - 1] = c == kBlock ? kBlock : Plain(c);
  }
  if (++column_ > kColumns) NextRow();
}

// The next row; at the bottom the screen scrolls with the colours found at start.
void DosConsole::NextRow() {
  if (!screen_) EmitRow();
  column_ = 1;
  if (row_ < rows_) {
    ++row_;
  } else if (screen_) {
    Regs r;
    r.AX() = 0x0601;
    r.BH() = found_attribute_;
    r.CX() = 0;
    r.DH() = static_cast<uint8_t>(rows_ - 1);
    r.DL() = kColumns - 1;
    Raise(kBios, r);
  }
  if (screen_) PlaceCursor();
}

void DosConsole::PlaceCursor() {
  if (!screen_) return;
  Regs r;
  r.AX() = 0x0200;
  r.BX() = 0;
  r.DH() = static_cast<uint8_t>(row_ - 1);
  r.DL() = static_cast<uint8_t>(column_ - 1);
  Raise(kBios, r);
}

// The row's text without its block cells (an ended step's black block looks empty) and
// without trailing blanks, ended by CR LF.
void DosConsole::EmitRow() {
  uint8_t line[kColumns + 2];
  uint16_t n = 0;
  for (uint8_t c : cells_) {
    if (c != kBlock) line[n++] = c;
  }
  while (n > 0 && line[n - 1] == ' ') --n;
  line[n++] = '\r';
  line[n++] = '\n';
  WriteHandle(1, line, n);
  ClearRow();
}

bool DosConsole::RowEmpty() const {
  for (uint8_t c : cells_) {
    if (c != ' ' && c != kBlock) return false;
  }
  return true;
}

void DosConsole::ClearRow() {
  for (uint8_t& c : cells_) c = ' ';
}

}  // namespace korvo::dos
