/*
 * Simulates a PC in memory: screen, clock, drives, files, heap and interrupts, with failures that
 * can be switched on. Locate turns a path into a folder node and a leaf name; opening a file
 * records its node in open_ under a fresh handle, and reads, writes and closes work from that
 * record. Text and record calls share the same handles and bytes. Time is one count,
 * ElapsedNanoseconds, which pauses and clock readings move forward, so nothing really waits.
 */
#include "platform/sim/sim_pc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/wildcard.h"

namespace korvo::sim {

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool SameName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

std::string ToString(const Text& t) { return std::string(t.Data(), t.Length()); }

}  // namespace

// --- ScreenModel

ScreenModel::ScreenModel(uint8_t start_colour) : colour_(start_colour), start_colour_(start_colour) {
  Clear();
}

void ScreenModel::Clear() {
  for (auto& row : cells_)
    for (Cell& c : row) c = Cell{' ', start_colour_};
  scrolled_.clear();
  column_ = 1;
  row_ = 1;
}

// The top row is saved for History before the copy overwrites it. The new bottom row takes the
// start colour, not the current one.
void ScreenModel::Scroll() {
  scrolled_.emplace_back(cells_[0], cells_[0] + kColumns);
  for (int r = 1; r < kRows; ++r) std::copy(cells_[r], cells_[r] + kColumns, cells_[r - 1]);
  for (Cell& c : cells_[kRows - 1]) c = Cell{' ', start_colour_};
}

// The cursor wraps as soon as the last column is filled, so a text that exactly fills a row and is
// followed by NewLine leaves an empty row.
void ScreenModel::Put(uint8_t c) {
  cells_[row_ - 1][column_ - 1] = Cell{c, colour_};
  if (++column_ > kColumns) {
    column_ = 1;
    NewLine();
  }
}

void ScreenModel::NewLine() {
  column_ = 1;
  if (row_ == kRows) {
    Scroll();
  } else {
    ++row_;
  }
}

// A position off the screen leaves the cursor alone, which keeps the indexes in Put within the
// array.
void ScreenModel::Move(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

// Scrolled-off rows come first, then the screen down to the cursor's row; rows below it are left
// out.
std::vector<std::vector<Cell>> ScreenModel::History() const {
  std::vector<std::vector<Cell>> rows = scrolled_;
  for (int r = 0; r < row_; ++r) rows.emplace_back(cells_[r], cells_[r] + kColumns);
  return rows;
}

std::string ScreenModel::RowText(const std::vector<Cell>& row) {
  std::string s;
  for (const Cell& c : row) s += c.Char == kBlock ? '#' : static_cast<char>(c.Char);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// --- Node

Node* Node::Child(const std::string& name) {
  for (auto& c : Children)
    if (SameName(c->Name, name)) return c.get();
  return nullptr;
}

// Children holds pointers, so the returned reference stays valid when more children are added.
Node& Node::AddFolder(const std::string& name, uint8_t attribute) {
  auto node = std::make_unique<Node>();
  node->Name = name;
  node->Attribute = attribute;
  Children.push_back(std::move(node));
  return *Children.back();
}

// Sets a size but stores no bytes; ReadRecords supplies zeros for whatever Bytes lacks, so a huge
// file costs no memory.
Node& Node::AddFile(const std::string& name, int64_t size, uint8_t attribute) {
  auto node = std::make_unique<Node>();
  node->Name = name;
  node->Attribute = attribute;
  node->Size = size;
  Children.push_back(std::move(node));
  return *Children.back();
}

Node& Node::AddFileWithBytes(const std::string& name, const std::string& bytes) {
  Node& n = AddFile(name, static_cast<int64_t>(bytes.size()));
  n.Bytes.assign(bytes.begin(), bytes.end());
  return n;
}

// Destroys the node and everything below it, while SimPc::Unlink keeps the removed node alive for
// open handles.
bool Node::Remove(const std::string& name) {
  auto it = std::find_if(Children.begin(), Children.end(),
                         [&](const std::unique_ptr<Node>& c) { return SameName(c->Name, name); });
  if (it == Children.end()) return false;
  Children.erase(it);
  return true;
}

// --- SimPc

TimeOfDay AddNanoseconds(const TimeOfDay& start, uint64_t nanoseconds) {
  // Counts in whole hundredths, so 15 ms adds 1. The modulo is one day: 23:59:59.99 plus 10 ms
  // reaches 8640000 and wraps to midnight.
  uint64_t h = ((static_cast<uint64_t>(start.Hour) * 60 + start.Minute) * 60 + start.Second) * 100 +
               start.Hundredths + nanoseconds / 10000000;
  h %= 8640000;
  TimeOfDay t;
  t.Hundredths = static_cast<uint16_t>(h % 100);
  t.Second = static_cast<uint16_t>(h / 100 % 60);
  t.Minute = static_cast<uint16_t>(h / 6000 % 60);
  t.Hour = static_cast<uint16_t>(h / 360000);
  return t;
}

SimPc::SimPc() { CurrentFolder.Attribute = attr::kFolder; CurrentFolder.Dots = false; }

SimPc::~SimPc() = default;

// Creates the drive on first use. Pass a capital letter, because Locate raises the letter of a
// path to upper case before looking it up.
Node& SimPc::Drive(uint8_t letter) {
  Node& root = Drives[letter];
  root.Attribute = attr::kFolder;
  root.Dots = false;
  return root;
}

void SimPc::StartConsole() {}
void SimPc::ClearScreen() { Screen.Clear(); }
void SimPc::SetColour(uint8_t colour) { Screen.SetColour(colour); }

// Bytes are stored uninterpreted: a carriage return would fill a cell. Rows end at the right edge
// or through EndRow.
void SimPc::Write(const Text& text) {
  for (uint16_t i = 0; i < text.Length(); ++i) Screen.Put(text[i]);
}

void SimPc::WriteChar(uint8_t c) { Screen.Put(c); }
void SimPc::EndRow() { Screen.NewLine(); }

void SimPc::ReadCursor(uint8_t& column, uint8_t& row) {
  column = static_cast<uint8_t>(Screen.Column());
  row = static_cast<uint8_t>(Screen.Row());
}

void SimPc::MoveCursor(uint8_t column, uint8_t row) { Screen.Move(column, row); }

void SimPc::Pause(uint16_t milliseconds) {
  Pauses.push_back(milliseconds);
  // Widened before multiplying, since from 4295 ms on the product no longer fits 32 bits.
  ElapsedNanoseconds += static_cast<uint64_t>(milliseconds) * 1000000;
}

void SimPc::ReadLine() { ++LinesRead; }
// Records the code and returns, so the caller runs on.
void SimPc::Exit(uint8_t code) { ExitCode = code; }

// The cost of a reading is added before the time is worked out, so polling alone can move the
// clock. Scripted WallTimes are used up first, and the elapsed count still advances beneath them.
TimeOfDay SimPc::ReadTime() {
  ++TimeReads;
  ElapsedNanoseconds += NanosecondsPerReading;
  if (!WallTimes.empty()) {
    TimeOfDay t = WallTimes.front();
    WallTimes.pop_front();
    return t;
  }
  return AddNanoseconds(StartTime, ElapsedNanoseconds);
}

Date SimPc::ReadDate() { return Today; }

// A scripted step is added before the stamp is taken: 1500000000 on a zero count gives 1 s and
// 500000000 ns. Unlike ReadTime, the result does not wrap at midnight.
Stamp SimPc::ReadMonotonic() {
  if (!MonotonicSteps.empty()) {
    ElapsedNanoseconds += MonotonicSteps.front();
    MonotonicSteps.pop_front();
  }
  Stamp s;
  s.Seconds = static_cast<uint32_t>(ElapsedNanoseconds / 1000000000);
  s.Nanoseconds = static_cast<uint32_t>(ElapsedNanoseconds % 1000000000);
  return s;
}

// Walks all but the last part of the path, so "c:\GAMES\A.TXT" gives the folder GAMES on drive C
// and the leaf A.TXT. The leaf is not looked up and may be absent or empty. A drive path starts at
// the root even without a backslash; other paths start at CurrentFolder. Check Code before using
// Folder.
SimPc::Place SimPc::Locate(const std::string& path) {
  Place place;
  Node* folder = &CurrentFolder;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    auto it = Drives.find(static_cast<uint8_t>(Upper(rest.substr(0, 1))[0]));
    if (it == Drives.end()) {
      place.Code = code::kPathNotFound;
      return place;
    }
    folder = &it->second;
    rest = rest.substr(2);
    if (!rest.empty() && rest[0] == '\\') rest = rest.substr(1);
  }
  size_t slash;
  while ((slash = rest.find('\\')) != std::string::npos) {
    Node* next = folder->Child(rest.substr(0, slash));
    if (next == nullptr || !next->IsFolder()) {
      place.Code = code::kPathNotFound;
      return place;
    }
    folder = next;
    rest = rest.substr(slash + 1);
  }
  place.Folder = folder;
  place.Leaf = rest;
  return place;
}

// Takes a snapshot of the matches, which FindNext then hands out; later changes to the folder
// don't show. There is one listing per PC, so a new search drops the previous one. The attribute
// argument filters nothing.
int SimPc::FindFirst(const Text& pattern, uint8_t, SearchEntry& entry) {
  Note("find " + ToString(pattern));
  listing_.clear();
  next_ = 0;
  next_fail_code_ = 0;
  std::string p = ToString(pattern).substr(0, PatternLimit);
  if (ShortNames) {
    // Cuts just the last part to 8.3 and leaves the folders whole: REPORT2024.TEXT becomes
    // REPORT20.TEX.
    size_t leaf = p.rfind('\\') == std::string::npos ? 0 : p.rfind('\\') + 1;
    std::string name = p.substr(leaf);
    size_t dot = name.find('.');
    std::string base = name.substr(0, std::min(dot, name.size())).substr(0, 8);
    std::string ext = dot == std::string::npos ? "" : "." + name.substr(dot + 1).substr(0, 3);
    p = p.substr(0, leaf) + base + ext;
  }
  Place place = Locate(p);
  if (place.Code != 0) return place.Code;
  Node& folder = *place.Folder;
  if (folder.SearchFailTimes == Node::kAlways || folder.SearchFailTimes > 0) {
    // A positive count is spent one failed search at a time.
    if (folder.SearchFailTimes > 0) --folder.SearchFailTimes;
    return folder.SearchFailCode;
  }
  auto add = [&](const std::string& name, uint8_t attribute, int64_t size) {
    if (!MatchesPattern(place.Leaf.data(), static_cast<uint16_t>(place.Leaf.size()), name.data(),
                        static_cast<uint16_t>(name.size())))
      return;
    SearchEntry e;
    e.Attribute = attribute;
    e.Size = size;
    e.Name = Text().Append(name.data(), static_cast<uint16_t>(std::min<size_t>(name.size(), 255)));
    listing_.push_back(e);
  };
  if (folder.Dots) {
    add(".", folder.Attribute, 0);
    add("..", folder.Attribute, 0);
  }
  for (auto& c : folder.Children) add(c->Name, c->Attribute, c->Size);
  next_fail_code_ = folder.NextFailCode;
  // At least 1, so the scripted failure can't strike the first entry; the FindNext call below then
  // fails only when nothing matched.
  next_fail_after_ = static_cast<size_t>(std::max(folder.NextFailAfter, 1));
  return FindNext(entry) == code::kOk ? code::kOk : code::kNoMoreFiles;
}

// Neither failure moves next_, so asking again gives the same code. Entries before
// next_fail_after_ are still delivered.
int SimPc::FindNext(SearchEntry& entry) {
  if (next_fail_code_ != 0 && next_ >= next_fail_after_) return next_fail_code_;
  if (next_ >= listing_.size()) return code::kNoMoreFiles;
  entry = listing_[next_++];
  return code::kOk;
}

int SimPc::Create(const Text& name, Handle& handle) {
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  Node* file = place.Folder->Child(place.Leaf);
  if (file != nullptr && file->IsFolder()) return code::kAccessDenied;
  if (file == nullptr) file = &place.Folder->AddFile(place.Leaf, 0);
  file->Size = 0;
  file->Bytes.clear();
  handle = next_handle_++;
  open_[handle] = OpenFile{file, 0, ToString(name)};
  return code::kOk;
}

// As DOS's "create new file" and Linux's O_EXCL: never over an existing name, which short
// names cut to 8.3 before looking.
int SimPc::CreateText(const Text& name, Handle& handle) {
  Note("create " + ToString(name));
  ++Counts.Creates;
  if (FailCreate) return code::kAccessDenied;
  std::string n = ToString(name);
  if (ShortNames) {
    size_t dot = n.find('.');
    // With short names, korvo_scratch.text becomes korvo_sc.tex.
    n = n.substr(0, std::min(dot, n.size())).substr(0, 8) + (dot == std::string::npos ? "" : n.substr(dot, 4));
  }
  // A missing folder counts as not existing here; Create then reports the path error.
  if (Exists(n)) return code::kFileExists;
  return Create(Text(n.c_str()), handle);
}

int SimPc::AppendText(const Text& name, Handle& handle) {
  Note("append " + ToString(name));
  ++Counts.Opens;
  if (FailAppend) return code::kAccessDenied;
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  Node* file = place.Folder->Child(place.Leaf);
  if (file == nullptr || file->IsFolder()) return code::kFileNotFound;
  handle = next_handle_++;
  open_[handle] = OpenFile{file, file->Size, ToString(name)};
  return code::kOk;
}

int SimPc::WriteText(Handle handle, const Text& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.Data());
  // A negative TextRoom means no limit. With room for 5 bytes, a text of 8 writes its first 5,
  // leaves no room and reports a full disk, unless the write itself failed with another code.
  if (TextRoom < 0 || TextRoom >= text.Length()) {
    if (TextRoom >= 0) TextRoom -= text.Length();
    return WriteRecords(handle, bytes, text.Length());
  }
  uint16_t fits = static_cast<uint16_t>(TextRoom);
  TextRoom = 0;
  int result = fits > 0 ? WriteRecords(handle, bytes, fits) : code::kOk;
  return result != code::kOk ? result : code::kDiskFull;
}

int SimPc::CloseText(Handle handle) { return CloseRecords(handle); }

SimPc::OpenFile* SimPc::Find(Handle handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

// Callers note a call before acting on it, so an OnCall hook can still change its outcome.
void SimPc::Note(const std::string& call) {
  if (RecordCalls) Calls.push_back(call);
  if (OnCall) OnCall(call);
}

// ReadRecords counts a read before it asks here, so with VanishAfterReads at 3 two reads succeed
// and the third fails. The letter is compared with the first byte of the name exactly, case
// included. Zero switches this off.
bool SimPc::Vanished(const std::string& name) const {
  return VanishAfterReads > 0 && ReadsOnVanishing >= VanishAfterReads && !name.empty() &&
         static_cast<uint8_t>(name[0]) == VanishLetter;
}

int SimPc::MediumStatus(DriveNumber drive) {
  // StatusCalls counts just the calls for this letter while the switch is on: at 2, the first
  // succeeds and later ones fail.
  if (DriveLetter(drive) == StatusGoneLetter && StatusGoneAtCall > 0 && ++StatusCalls >= StatusGoneAtCall)
    return code::kDriveNotReady;
  return Vanished(std::string(1, static_cast<char>(DriveLetter(drive)))) ? code::kDriveNotReady : code::kOk;
}

Text SimPc::UnitRemark(DriveNumber drive) {
  auto it = Remarks.find(DriveLetter(drive));
  return it == Remarks.end() ? Text() : Text(it->second.c_str());
}

int SimPc::OpenRecords(const Text& name, Handle& handle) {
  Note("open " + ToString(name));
  ++Counts.Opens;
  if (FailOpenRecords) return code::kAccessDenied;
  if (Vanished(ToString(name))) return code::kReadFault;
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  Node* file = place.Folder->Child(place.Leaf);
  if (file == nullptr || file->IsFolder()) return code::kFileNotFound;
  handle = next_handle_++;
  open_[handle] = OpenFile{file, 0, ToString(name)};
  return code::kOk;
}

// Compares nodes, not names: a file removed and created again under the same name is no longer the
// one the handle holds.
int SimPc::CheckText(Handle handle, const Text& name) {
  Note("check " + ToString(name));
  OpenFile* f = Find(handle);
  if (f == nullptr) return code::kInvalidHandle;
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  return place.Folder->Child(place.Leaf) == f->File ? code::kOk : code::kFileNotFound;
}

// Moves the node to unlinked_ instead of destroying it, because records in open_ point to it and
// must still read and write after the name is gone.
void SimPc::Unlink(const std::string& name) {
  Place place = Locate(name);
  if (place.Code != 0) return;
  auto& children = place.Folder->Children;
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (*it == nullptr || !SameName((*it)->Name, place.Leaf)) continue;
    unlinked_.push_back(std::move(*it));
    children.erase(it);
    return;
  }
}

int SimPc::Seek(Handle handle, int64_t position) {
  Note("seek " + std::to_string(position));
  ++Counts.Seeks;
  OpenFile* f = Find(handle);
  if (f == nullptr) return code::kInvalidHandle;
  if (Vanished(f->Name)) return code::kReadFault;
  f->Position = position;
  return code::kOk;
}

int SimPc::FileSize(Handle handle, int64_t& size) {
  Note("size");
  ++Counts.Sizes;
  OpenFile* f = Find(handle);
  if (f != nullptr && Vanished(f->Name)) {
    size = 0;
    return code::kReadFault;
  }
  size = f == nullptr ? 0 : f->File->Size;
  return f == nullptr ? code::kInvalidHandle : code::kOk;
}

int SimPc::ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) {
  Note("read " + std::to_string(count));
  ++Counts.Reads;
  got = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr) return code::kInvalidHandle;
  if (!f->Name.empty() && static_cast<uint8_t>(f->Name[0]) == VanishLetter) ++ReadsOnVanishing;
  if (Vanished(f->Name)) return code::kReadFault;
  // Readable, when not negative, ends the data early. Reading at or past the end succeeds with got
  // at 0.
  int64_t end = f->File->Readable >= 0 ? std::min(f->File->Size, f->File->Readable) : f->File->Size;
  if (f->Position >= end) return code::kOk;
  got = static_cast<uint16_t>(std::min<int64_t>(count, end - f->Position));
  const std::vector<uint8_t>& bytes = f->File->Bytes;
  size_t at = static_cast<size_t>(f->Position);
  // Size may exceed the stored bytes: with size 10 and 4 bytes stored, a read of 16 gets 10, the
  // last 6 of them zeros.
  size_t stored = at < bytes.size() ? std::min(bytes.size() - at, static_cast<size_t>(got)) : 0;
  if (stored > 0) std::memcpy(buffer, bytes.data() + at, stored);
  std::memset(buffer + stored, 0, got - stored);
  f->Position += got;
  return code::kOk;
}

int SimPc::WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) {
  ++Counts.Writes;
  OpenFile* f = Find(handle);
  if (f == nullptr) return code::kInvalidHandle;
  Note("write " + f->Name + " " + std::to_string(count));
  if (FailWrite) return code::kAccessDenied;
  std::vector<uint8_t>& bytes = f->File->Bytes;
  // Gives a file that had just a size its real zeros first, so data written at its end lands after
  // them and Size comes out right.
  bytes.resize(static_cast<size_t>(f->File->Size));
  for (uint16_t i = 0; i < count; ++i) {
    size_t at = static_cast<size_t>(f->Position++);
    if (at >= bytes.size()) bytes.resize(at + 1);
    bytes[at] = buffer[i];
  }
  f->File->Size = static_cast<int64_t>(bytes.size());
  return code::kOk;
}

int SimPc::CloseRecords(Handle handle) {
  ++Counts.Closes;
  OpenFile* f = Find(handle);
  if (f == nullptr) return code::kInvalidHandle;
  Note("close " + f->Name);
  // The handle is gone even when FailClose reports an error, so a second close finds it invalid.
  open_.erase(handle);
  return FailClose ? code::kAccessDenied : code::kOk;
}

int SimPc::CreateScratch(Handle& handle) {
  Note("create scratch");
  ++Counts.Creates;
  handle = kNoHandle;
  if (FailCreate) return code::kAccessDenied;
  // The node belongs to no folder, so Locate can't reach it by name.
  scratches_.push_back(std::make_unique<Node>());
  handle = next_handle_++;
  open_[handle] = OpenFile{scratches_.back().get(), 0, "scratch"};
  return code::kOk;
}

// Also closes the handle. A handle that is unknown or belongs to an ordinary file matches no
// scratch node and is refused. The content is kept in ScratchBytes before the node is destroyed.
int SimPc::RemoveScratch(Handle handle) {
  Note("remove scratch");
  ++Counts.Deletes;
  OpenFile* f = Find(handle);
  auto it = std::find_if(scratches_.begin(), scratches_.end(),
                         [&](const std::unique_ptr<Node>& n) { return f != nullptr && n.get() == f->File; });
  if (it == scratches_.end()) return code::kInvalidHandle;
  ScratchBytes.append((*it)->Bytes.begin(), (*it)->Bytes.end());
  open_.erase(handle);
  scratches_.erase(it);
  return code::kOk;
}

uint32_t SimPc::LargestFreeBlock() { return FreeMemory; }

// Draws on a budget rather than real memory limits. Release must get the same size back, or
// FreeMemory drifts from what is really out.
void* SimPc::Obtain(uint16_t size) {
  if (size == 0 || size > FreeMemory) return nullptr;
  FreeMemory -= size;
  ++BlocksOut;
  ++BlocksObtained;
  LargestObtained = std::max(LargestObtained, size);
  return std::malloc(size);
}

void SimPc::Release(void* block, uint16_t size) {
  if (block == nullptr) return;
  FreeMemory += size;
  --BlocksOut;
  std::free(block);
}

void SimPc::CallInterrupt(uint8_t number, Regs& regs) {
  // AX is logged before the handler can overwrite it.
  InterruptsCalled.emplace_back(number, regs.AX());
  if (Interrupt) Interrupt(number, regs);
}

std::string SimPc::FileText(const std::string& name) {
  Place place = Locate(name);
  if (place.Code != 0) return "";
  Node* file = place.Folder->Child(place.Leaf);
  if (file == nullptr) return "";
  std::string s(file->Bytes.begin(), file->Bytes.end());
  // Pads with zeros to the declared size, matching what ReadRecords delivers.
  s.resize(static_cast<size_t>(file->Size), '\0');
  return s;
}

bool SimPc::Exists(const std::string& name) {
  Place place = Locate(name);
  return place.Code == 0 && place.Folder->Child(place.Leaf) != nullptr;
}

std::vector<std::string> SimPc::LogLines(const std::string& name) {
  std::vector<std::string> lines;
  std::string text = FileText(name);
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // Keeps a last line that lacks its line end; text that ends in one adds no empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace korvo::sim
