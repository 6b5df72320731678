// The simulated PC for tests: a screen model, a clock the test moves, an in-memory file tree,
// a memory budget and scripted interrupt answers, with a record of what the run asked.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/fault_injector.h"

namespace korvo::sim {

struct Cell {
  uint8_t Char = ' ';
  uint8_t Colour = 7;
};

// 80 x 25 cells, a cursor, and the rows that scrolled off the top.
class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  explicit ScreenModel(uint8_t start_colour = 7);

  void Clear();
  void SetColour(uint8_t colour) { colour_ = colour; }
  uint8_t Colour() const { return colour_; }
  void Put(uint8_t c);
  void NewLine();
  void Move(int column, int row);
  int Column() const { return column_; }
  int Row() const { return row_; }
  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }

  // Every row since the last clear, scrolled off or visible, up to the cursor's row.
  std::vector<std::vector<Cell>> History() const;
  // A row's characters with trailing blanks cut, the block shown as '#'.
  static std::string RowText(const std::vector<Cell>& row);

 private:
  void Scroll();

  std::vector<std::vector<Cell>> scrolled_;
  Cell cells_[kRows][kColumns];
  int column_ = 1;
  int row_ = 1;
  uint8_t colour_;
  uint8_t start_colour_;
};

// A file or folder of the in-memory tree.
struct Node {
  std::string Name;
  uint8_t Attribute = attr::kArchive;
  // A file's size; its bytes are Bytes where present and zeros beyond.
  int64_t Size = 0;
  std::vector<uint8_t> Bytes;
  std::vector<std::unique_ptr<Node>> Children;

  // A search of this folder fails with SearchFailCode for the first SearchFailTimes starts
  // (kAlways: every start).
  int SearchFailCode = 0;
  int SearchFailTimes = 0;
  // The continued search of this folder returns NextFailCode after NextFailAfter entries.
  int NextFailCode = 0;
  int NextFailAfter = 0;
  // Whether a listing of this folder starts with "." and "..", as every DOS subfolder does.
  bool Dots = true;
  // How far into a file reads reach; beyond it they get nothing, though Size says more (an
  // image cut under a mount that still tells the old size). -1: to its end.
  int64_t Readable = -1;

  static constexpr int kAlways = -1;

  bool IsFolder() const { return (Attribute & attr::kFolder) != 0; }
  Node* Child(const std::string& name);
  // Adds a folder or a file and returns it for chaining.
  Node& AddFolder(const std::string& name, uint8_t attribute = attr::kFolder);
  Node& AddFile(const std::string& name, int64_t size, uint8_t attribute = attr::kArchive);
  Node& AddFileWithBytes(const std::string& name, const std::string& bytes);
  bool Remove(const std::string& name);
};

class SimPc : public Platform {
 public:
  SimPc();
  ~SimPc();

  // --- The machine the test sets up and reads back.
  ScreenModel Screen;
  std::map<uint8_t, Node> Drives;  // by capital letter; each root's Dots is false
  Node CurrentFolder;              // where names without a drive letter live
  Node& Drive(uint8_t letter);

  // Clock: the time of day starts at Start and moves with pauses and with every reading.
  TimeOfDay StartTime{9, 5, 7, 3};
  Date Today{2009, 5, 22};
  uint64_t ElapsedNanoseconds = 0;
  uint64_t NanosecondsPerReading = 0;
  // Each monotonic reading first moves the clock by the next of these, when there is one.
  std::deque<uint64_t> MonotonicSteps;
  // Each time-of-day reading takes the next of these instead, when there is one: a wall
  // clock that a test sets back or forward.
  std::deque<TimeOfDay> WallTimes;
  std::vector<uint16_t> Pauses;
  int TimeReads = 0;

  int LinesRead = 0;
  int ExitCode = -1;

  // DOS looks at no more than this many characters of a search pattern.
  size_t PatternLimit = 79;
  // As the DOS file systems do: the last name of a pattern is cut to 8.3 before the search.
  bool ShortNames = false;

  // The calls counted by kind, and the faults that make one fail.
  FaultInjector Faults;
  // Bytes that text writes can still add before the disk is full (-1: no end); a write that
  // does not fit stores what fits and fails with 39.
  int64_t TextRoom = -1;
  // The drives whose medium has gone, by capital letter: every call on their files fails with
  // 161, and MediumStatus gives 152.
  std::set<uint8_t> GoneMedia;
  // The remark UnitRemark gives, by capital letter.
  std::map<uint8_t, std::string> Remarks;
  int BreakChecks = 0;
  // When set, every file call is written here ("open D:\X", "seek 5", ...).
  bool RecordCalls = false;
  std::vector<std::string> Calls;
  // Called with every file call as it starts, recorded or not: a test changes the machine there.
  std::function<void(const std::string& call)> OnCall;

  // Memory: what is left of the budget is the largest free block.
  uint32_t FreeMemory = 640 * 1024;
  int BlocksOut = 0;
  int BlocksObtained = 0;
  uint16_t LargestObtained = 0;

  // Interrupts: unanswered unless a test installs an answer; then regs are as it leaves them.
  std::function<void(uint8_t number, Regs& regs)> Interrupt;
  std::vector<std::pair<uint8_t, uint16_t>> InterruptsCalled;  // number, AX on entry

  // The file's bytes (the cut-off log), empty when it does not exist.
  std::string FileText(const std::string& name);
  bool Exists(const std::string& name);
  // Takes the name away from a file, as another program removing it would; what the run holds
  // open stays open and can still be written.
  void Unlink(const std::string& name);
  // The scratch files the run has made and not yet removed (a removal that fails closes the file
  // and leaves it), and every byte they were given.
  size_t ScratchesLeft() const { return scratches_.size(); }
  // The files the run holds open.
  size_t OpenFiles() const { return open_.size(); }
  std::string ScratchBytes;
  std::vector<std::string> LogLines(const std::string& name);  // split at CR LF

  // --- Platform.
  void StartConsole() override;
  void ClearScreen() override;
  void SetColour(uint8_t colour) override;
  void Write(const Text& text) override;
  void WriteChar(uint8_t c) override;
  void EndRow() override;
  void ReadCursor(uint8_t& column, uint8_t& row) override;
  void MoveCursor(uint8_t column, uint8_t row) override;
  void Pause(uint16_t milliseconds) override;
  void ReadLine() override;
  void Exit(uint8_t code) override;
  TimeOfDay ReadTime() override;
  Date ReadDate() override;
  Stamp ReadMonotonic() override;
  int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry) override;
  int FindNext(SearchEntry& entry) override;
  int CreateText(const Text& name, Handle& handle) override;
  int AppendText(const Text& name, Handle& handle) override;
  int WriteText(Handle handle, const Text& text) override;
  int CloseText(Handle handle) override;
  int CheckText(Handle handle, const Text& name) override;
  int OpenRecords(const Text& name, Handle& handle) override;
  int Seek(Handle handle, int64_t position) override;
  int FileSize(Handle handle, int64_t& size) override;
  int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) override;
  int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) override;
  int CloseRecords(Handle handle) override;
  int CreateScratch(Handle& handle) override;
  int RemoveScratch(Handle handle) override;
  uint32_t LargestFreeBlock() override;
  void* Obtain(uint16_t size) override;
  void Release(void* block, uint16_t size) override;
  int MediumStatus(DriveNumber drive) override;
  Text UnitRemark(DriveNumber drive) override;
  void CheckBreak() override {
    Faults.Tick();
    ++BreakChecks;
  }
  LowMemory& Low() override {
    Faults.Tick();
    return low_;
  }
  void CallInterrupt(uint8_t number, Regs& regs) override;

  // Segment of the simulated conventional memory.
  static constexpr uint16_t kLowSegment = 0x1000;

 private:
  struct OpenFile {
    Node* File = nullptr;
    int64_t Position = 0;
    std::string Name;
  };
  struct Place {
    Node* Folder = nullptr;
    std::string Leaf;
    int Code = 0;
  };

  Place Locate(const std::string& path);
  int Create(const Text& name, Handle& handle);
  OpenFile* Find(Handle handle);
  static const std::string& NameOf(const OpenFile* f);
  // The calls are written out only for a test that looks at them: most runs make millions.
  bool Noting() const { return RecordCalls || OnCall != nullptr; }
  void Note(const std::string& call);
  // Takes a call of kind on the file of that name from the fault injector: the code it must
  // fail with (kShortRead for a read or write cut short), or 0.
  int Inject(CallKind kind, const std::string& name);
  int Store(OpenFile& f, const uint8_t* buffer, uint16_t count);
  int Close(Handle handle, CallKind kind);

  LowMemory low_{kLowSegment, 0};
  std::vector<SearchEntry> listing_;
  size_t next_ = 0;
  int next_fail_code_ = 0;
  size_t next_fail_after_ = 0;
  std::string search_pattern_;
  std::map<Handle, OpenFile> open_;
  Handle next_handle_ = 5;
  // Files with no name: the scratch files, and those Unlink took the name from.
  std::vector<std::unique_ptr<Node>> scratches_;
  std::vector<std::unique_ptr<Node>> unlinked_;
};

// The time of day the clock shows after the given nanoseconds from start.
TimeOfDay AddNanoseconds(const TimeOfDay& start, uint64_t nanoseconds);

}  // namespace korvo::sim
