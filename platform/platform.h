// The boundary between the run and the machine: the DOS services and the interrupt call.
// Everything the run shows, logs, reads or times goes through here.
#pragma once

#include <stdint.h>

#include "platform/regs.h"
#include "base/text.h"
#include "base/types.h"

namespace korvo {

// The screen, the keyboard and the clock: what a status line needs, and all that a program
// needs of the machine when it asks nothing of its files and drives through this boundary.
class Console {
 public:
  // --- Console: an 80 x 25 text screen with sixteen colours, and the keyboard.

  /// Puts the screen in its text mode, keeping the colours found at the cursor.
  virtual void StartConsole() = 0;
  /// Clears the screen; the cursor goes to column 1, row 1.
  virtual void ClearScreen() = 0;
  /// Sets the foreground colour 0-15; the background stays.
  virtual void SetColour(uint8_t colour) = 0;
  /// Writes code page 437 characters at the cursor, wrapping at the right edge and
  /// scrolling at the bottom.
  virtual void Write(const Text& text) = 0;
  virtual void WriteChar(uint8_t c) = 0;
  /// Carriage return and line feed.
  virtual void EndRow() = 0;
  /// The cursor's column and row, both counted from 1.
  virtual void ReadCursor(uint8_t& column, uint8_t& row) = 0;
  /// Moves the cursor; a place off the screen is ignored.
  virtual void MoveCursor(uint8_t column, uint8_t row) = 0;
  virtual void Pause(uint16_t milliseconds) = 0;
  /// Waits for a line ended by Enter and throws it away; returns at once at end of input.
  virtual void ReadLine() = 0;
  /// Ends the program. A simulated machine records the code and returns.
  virtual void Exit(uint8_t code) = 0;

  // --- Clock.

  virtual TimeOfDay ReadTime() = 0;
  virtual Date ReadDate() = 0;
  /// A clock that never goes back, for timing one operation.
  virtual Stamp ReadMonotonic() = 0;

 protected:
  ~Console() = default;
};

// Everything the run shows, logs, reads or times: the console, then the files, the memory, the
// CD units and the interrupt call.
class Platform : public Console {
 public:
  // --- Directory search. One search is in progress at a time.

  /// Starts a search for pattern (wildcards * and ?) with an attribute mask.
  /// 0 with the first entry; 18 when nothing matches; else a failure code (2, 3, 5, 150 + n...).
  virtual int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry) = 0;
  /// 0 with the next entry; 18 when no entries are left; else a failure code.
  virtual int FindNext(SearchEntry& entry) = 0;

  // --- Text files, lines ended by carriage return and line feed.

  /// Creates name, which must not exist yet, and opens it for writing. 0 and a handle;
  /// 80 when a file of that name exists; else a failure code (5, 39 disk full, 150...).
  virtual int CreateText(const Text& name, Handle& handle) = 0;
  /// Opens an existing file for appending. 0 and a handle, else a failure code.
  virtual int AppendText(const Text& name, Handle& handle) = 0;
  /// 0 when the text was taken, else a failure code (39 disk full...). A line reaches the
  /// file when its line end is written.
  virtual int WriteText(Handle handle, const Text& text) = 0;
  /// Closes; buffered text reaches the file. 0, else a failure code.
  virtual int CloseText(Handle handle) = 0;
  /// Whether the open text file handle, created under name, is still there under that name:
  /// 0 when it is; 2 when the file was removed, or the name now names another; 200 when the
  /// folder it was made in is gone; else a failure code.
  virtual int CheckText(Handle handle, const Text& name) = 0;

  // --- Files of one-byte records.

  /// Opens an existing file for reading. 0 and a handle, else a failure code.
  virtual int OpenRecords(const Text& name, Handle& handle) = 0;
  /// Moves to a byte position. 0, else a failure code.
  virtual int Seek(Handle handle, int64_t position) = 0;
  /// The size in bytes; the position stays. 0, else a failure code and size 0.
  virtual int FileSize(Handle handle, int64_t& size) = 0;
  /// Reads up to count bytes at the position; got is how many came. 0, else a failure code.
  virtual int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) = 0;
  /// Writes count bytes at the position. 0, else a failure code.
  virtual int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) = 0;
  /// 0, else a failure code.
  virtual int CloseRecords(Handle handle) = 0;
  /// A new, empty scratch file of this run in the current folder, open for writing: 0 and a
  /// handle, else a failure code (5, 39, 150...). It is never a file of somebody else's, and
  /// none that an earlier run left behind changes what this one does: where the system can, it
  /// has no name and goes with the run however it ends; else its name is free or names a
  /// scratch file that an ended run left, which it replaces.
  virtual int CreateScratch(Handle& handle) = 0;
  /// Closes a file that CreateScratch gave and removes it. 0, else a failure code.
  virtual int RemoveScratch(Handle handle) = 0;

  // --- Memory.

  /// The size in bytes of the largest block that Obtain could give now.
  virtual uint32_t LargestFreeBlock() = 0;
  /// A block of 1 to 65535 bytes, or null when there is not enough memory.
  virtual void* Obtain(uint16_t size) = 0;
  /// Gives back a block that Obtain gave, with the size it was obtained with.
  virtual void Release(void* block, uint16_t size) = 0;
  /// A block that only the record services read into or write from; the run never looks
  /// inside it. Where the run's own memory is small (DOS: one 64 KiB data segment), it may lie
  /// outside the run's reach. Null when there is not enough memory.
  virtual void* ObtainReadBlock(uint16_t size) { return Obtain(size); }
  virtual void ReleaseReadBlock(void* block, uint16_t size) { Release(block, size); }

  // --- The CD units, beyond what the extensions tell.

  /// 0 while the medium in drive can be read; else a failure code, 152 when the drive has no
  /// disc, its tray is open or it is not ready. Cheap: asked at a benchmark's progress points.
  virtual int MediumStatus(DriveNumber drive) = 0;
  /// What stands in the way of reading drive's medium (no disc, tray open, disc not mounted, no
  /// access to the device), as a line for the screen; empty when nothing does.
  virtual Text UnitRemark(DriveNumber drive) = 0;
  /// Ends the program as the next console call would when a Ctrl-Break is waiting, else returns
  /// at once. The benchmarks call it every iteration: a flag read, no system call.
  virtual void CheckBreak() = 0;

  // --- Interrupts.

  /// The conventional memory in which buffers handed to interrupts live.
  virtual LowMemory& Low() = 0;
  /// Raises software interrupt number with every field but Flags loaded from regs, and stores
  /// all ten back. A register that the call does not set comes back unchanged.
  virtual void CallInterrupt(uint8_t number, Regs& regs) = 0;

 protected:
  ~Platform() = default;
};

}  // namespace korvo
