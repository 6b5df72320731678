/*
 * Plays a PC in memory: a text screen, drives with folders and files, a clock, a limited store of
 * memory and interrupts. The calls a run makes tick the budget in Faults; file calls then ask
 * Inject whether a planned fault or a gone medium must fail them. Files are found by Locate and
 * stay in open_ under a handle, whose reads and writes work on the node's Size and Bytes.
 * ReadTime, ReadMonotonic and Pause share one elapsed count, so no real time has to pass. Helpers
 * such as FileText and LogLines look at the result without ticking.
 */
#include "platform/sim/sim_pc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/wildcard.h"

namespace korvo::sim {

namespace {

// Changes only a to z, by the 32 that separates the ASCII cases; other bytes stay as they are,
// whatever the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Names are kept as they were given and compared without case, so "a.bin" finds "A.BIN".
bool SameName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

std::string ToString(const Text& t) { return std::string(t.Data(), t.Length()); }

// The capital letter of a name's drive; 0 for a name of the current folder.
uint8_t LetterOf(const std::string& name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  uint8_t c = static_cast<uint8_t>(name[0]);
  // Capital, because Drives is looked up and faults are counted by capital letters: "d:\x" gives
  // 'D'.
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// The kinds that can do half their work. For any other kind Inject turns kShortRead into a plain
// read fault.
bool CutsShort(CallKind kind) {
  return kind == CallKind::kReadRecords || kind == CallKind::kWriteRecords || kind == CallKind::kWriteText;
}

}  // namespace

// --- ScreenModel

ScreenModel::ScreenModel(uint8_t start_colour) : colour_(start_colour), start_colour_(start_colour) {
  Clear();
}

// Blanks take the start colour and not the current one, and colour_ itself is left as it was. The
// scrolled-off rows go too, so History begins again from here.
void ScreenModel::Clear() {
  for (auto& row : cells_)
    for (Cell& c : row) c = Cell{' ', start_colour_};
  scrolled_.clear();
  column_ = 1;
  row_ = 1;
}

void ScreenModel::Scroll() {
  // The top row has to be saved before the loop below copies the second row over it.
  scrolled_.emplace_back(cells_[0], cells_[0] + kColumns);
  // Going downwards reads each row before it is overwritten.
  for (int r = 1; r < kRows; ++r) std::copy(cells_[r], cells_[r] + kColumns, cells_[r - 1]);
  for (Cell& c : cells_[kRows - 1]) c = Cell{' ', start_colour_};
}

void ScreenModel::Put(uint8_t c) {
  // The cursor counts from 1 and the cells from 0.
  cells_[row_ - 1][column_ - 1] = Cell{c, colour_};
  // Filling the last column moves on at once, so a character put in the bottom right corner
  // already scrolls the screen.
  if (++column_ > kColumns) {
    column_ = 1;
    NewLine();
  }
}

void ScreenModel::NewLine() {
  column_ = 1;
  // On the bottom row the text moves up and the cursor's row number stays.
  if (row_ == kRows) {
    Scroll();
  } else {
    ++row_;
  }
}

void ScreenModel::Move(int column, int row) {
  // A position off the screen is ignored as a whole; neither column nor row changes.
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

std::vector<std::vector<Cell>> ScreenModel::History() const {
  // Oldest rows first, then the screen down to the cursor's row. With the cursor on row 3, rows 1
  // to 3 are added and anything below is left out.
  std::vector<std::vector<Cell>> rows = scrolled_;
  for (int r = 0; r < row_; ++r) rows.emplace_back(cells_[r], cells_[r] + kColumns);
  return rows;
}

std::string ScreenModel::RowText(const std::vector<Cell>& row) {
  std::string s;
  // The block character becomes '#' so that a row can be compared as plain text; the trailing
  // blanks are then cut, and a blank row gives an empty string.
  for (const Cell& c : row) s += c.Char == kBlock ? '#' : static_cast<char>(c.Char);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// --- Node

Node* Node::Child(const std::string& name) {
  // The first match wins, and the pointer stays owned by Children. Null means there is no such
  // name.
  for (auto& c : Children)
    if (SameName(c->Name, name)) return c.get();
  return nullptr;
}

Node& Node::AddFolder(const std::string& name, uint8_t attribute) {
  // Each node has its own allocation, so the returned reference stays good while Children grows.
  // Nothing checks for a name already there.
  auto node = std::make_unique<Node>();
  node->Name = name;
  node->Attribute = attribute;
  Children.push_back(std::move(node));
  return *Children.back();
}

Node& Node::AddFile(const std::string& name, int64_t size, uint8_t attribute) {
  auto node = std::make_unique<Node>();
  node->Name = name;
  node->Attribute = attribute;
  // Only the size is recorded and Bytes stays empty, so a huge file costs no memory; ReadRecords
  // supplies zeros for what is not stored.
  node->Size = size;
  Children.push_back(std::move(node));
  return *Children.back();
}

Node& Node::AddFileWithBytes(const std::string& name, const std::string& bytes) {
  Node& n = AddFile(name, static_cast<int64_t>(bytes.size()));
  n.Bytes.assign(bytes.begin(), bytes.end());
  return n;
}

bool Node::Remove(const std::string& name) {
  auto it = std::find_if(Children.begin(), Children.end(),
                         [&](const std::unique_ptr<Node>& c) { return SameName(c->Name, name); });
  if (it == Children.end()) return false;
  // This destroys the node, so no open handle may still refer to it. Unlink is the way to take a
  // name from a file in use.
  Children.erase(it);
  return true;
}

// --- SimPc

TimeOfDay AddNanoseconds(const TimeOfDay& start, uint64_t nanoseconds) {
  // Works in hundredths since midnight, 10,000,000 nanoseconds each; a smaller remainder is
  // dropped.
  uint64_t h = ((static_cast<uint64_t>(start.Hour) * 60 + start.Minute) * 60 + start.Second) * 100 +
               start.Hundredths + nanoseconds / 10000000;
  // A day has 8,640,000 hundredths. From 23:59:59.99, 20,000,000 nanoseconds more give 8,640,001,
  // which wraps to 00:00:00.01.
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

Node& SimPc::Drive(uint8_t letter) {
  // The first use of a letter creates its drive and later uses give the same root. Pass a capital,
  // since Locate looks for one.
  Node& root = Drives[letter];
  root.Attribute = attr::kFolder;
  root.Dots = false;
  return root;
}

void SimPc::StartConsole() { Faults.Tick(); }

void SimPc::ClearScreen() {
  Faults.Tick();
  Screen.Clear();
}

void SimPc::SetColour(uint8_t colour) {
  Faults.Tick();
  Screen.SetColour(colour);
}

void SimPc::Write(const Text& text) {
  Faults.Tick();
  for (uint16_t i = 0; i < text.Length(); ++i) Screen.Put(text[i]);
}

void SimPc::WriteChar(uint8_t c) {
  Faults.Tick();
  Screen.Put(c);
}

void SimPc::EndRow() {
  Faults.Tick();
  Screen.NewLine();
}

void SimPc::ReadCursor(uint8_t& column, uint8_t& row) {
  Faults.Tick();
  column = static_cast<uint8_t>(Screen.Column());
  row = static_cast<uint8_t>(Screen.Row());
}

void SimPc::MoveCursor(uint8_t column, uint8_t row) {
  Faults.Tick();
  Screen.Move(column, row);
}

void SimPc::Pause(uint16_t milliseconds) {
  Faults.Tick();
  Pauses.push_back(milliseconds);
  // No real waiting: the simulated clock jumps ahead, so Pause(1500) moves both clock readings on
  // by 1.5 seconds.
  ElapsedNanoseconds += static_cast<uint64_t>(milliseconds) * 1000000;
}

void SimPc::ReadLine() {
  Faults.Tick();
  ++LinesRead;
}

void SimPc::Exit(uint8_t code) {
  Faults.Tick();
  // Only records the code; control goes back to the caller.
  ExitCode = code;
}

TimeOfDay SimPc::ReadTime() {
  Faults.Tick();
  ++TimeReads;
  // Each reading itself can cost time, which lets a loop that waits for the clock come to an end.
  // It is added even when a scripted time is given below.
  ElapsedNanoseconds += NanosecondsPerReading;
  if (!WallTimes.empty()) {
    TimeOfDay t = WallTimes.front();
    WallTimes.pop_front();
    return t;
  }
  return AddNanoseconds(StartTime, ElapsedNanoseconds);
}

Date SimPc::ReadDate() {
  Faults.Tick();
  return Today;
}

Stamp SimPc::ReadMonotonic() {
  Faults.Tick();
  // One scripted step is used up per reading. Once they are gone, the stamp moves only through
  // ReadTime and Pause.
  if (!MonotonicSteps.empty()) {
    ElapsedNanoseconds += MonotonicSteps.front();
    MonotonicSteps.pop_front();
  }
  Stamp s;
  s.Seconds = static_cast<uint32_t>(ElapsedNanoseconds / 1000000000);
  s.Nanoseconds = static_cast<uint32_t>(ElapsedNanoseconds % 1000000000);
  return s;
}

SimPc::Place SimPc::Locate(const std::string& path) {
  Place place;
  // Walks the path folder by folder: "D:\DIR\A.BIN" starts at D's root, enters DIR and leaves
  // "A.BIN" as Leaf. The leaf need not exist and may be empty or a pattern, so callers look it up
  // themselves. A name without a drive starts at CurrentFolder.
  Node* folder = &CurrentFolder;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    // find and not [], which would create a drive that the test never set up.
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

int SimPc::FindFirst(const Text& pattern, uint8_t, SearchEntry& entry) {
  Faults.Tick();
  if (Noting()) Note("find " + ToString(pattern));
  // The old search is dropped before any failure can return, so a FindNext after a failed
  // FindFirst cannot go on with stale entries.
  listing_.clear();
  next_ = 0;
  next_fail_code_ = 0;
  search_pattern_ = ToString(pattern);
  if (int fault = Inject(CallKind::kFindFirst, search_pattern_)) return fault;
  std::string p = ToString(pattern).substr(0, PatternLimit);
  // Cuts the last part to 8.3 as a short-name system would: "D:\LONGFILENAME.TEXT" becomes
  // "D:\LONGFILE.TEX".
  if (ShortNames) {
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
    // A positive count is used up by one per search, after which the folder can be read again;
    // kAlways is never counted down.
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
  // The listing is a copy made now, so files created or removed during the search do not change
  // what FindNext gives.
  for (auto& c : folder.Children) add(c->Name, c->Attribute, c->Size);
  next_fail_code_ = folder.NextFailCode;
  // At least 1, because FindFirst has already handed out an entry when FindNext first looks. With
  // 3, FindFirst and two FindNexts succeed and the next one fails.
  next_fail_after_ = static_cast<size_t>(std::max(folder.NextFailAfter, 1));
  if (next_ >= listing_.size()) return code::kNoMoreFiles;
  entry = listing_[next_++];
  return code::kOk;
}

int SimPc::FindNext(SearchEntry& entry) {
  Faults.Tick();
  if (int fault = Inject(CallKind::kFindNext, search_pattern_)) return fault;
  // Tested before the end of the listing, so a failure due just after the last entry is given
  // instead of kNoMoreFiles.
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
  // An existing file is emptied in place, so its node stays the same.
  file->Size = 0;
  file->Bytes.clear();
  handle = next_handle_++;
  open_[handle] = OpenFile{file, 0, ToString(name)};
  return code::kOk;
}

// As DOS's "create new file" and Linux's O_EXCL: never over an existing name, which short
// names cut to 8.3 before looking.
int SimPc::CreateText(const Text& name, Handle& handle) {
  Faults.Tick();
  if (Noting()) Note("create " + ToString(name));
  if (int fault = Inject(CallKind::kCreateText, ToString(name))) return fault;
  std::string n = ToString(name);
  // Cuts the name before the check below, so two long names that shorten alike collide:
  // "LONGFILENAME.TEXT" and "LONGFILE.TEX" are one file.
  if (ShortNames) {
    size_t dot = n.find('.');
    n = n.substr(0, std::min(dot, n.size())).substr(0, 8) + (dot == std::string::npos ? "" : n.substr(dot, 4));
  }
  if (Exists(n)) return code::kFileExists;
  return Create(Text(n.c_str()), handle);
}

int SimPc::AppendText(const Text& name, Handle& handle) {
  Faults.Tick();
  if (Noting()) Note("append " + ToString(name));
  if (int fault = Inject(CallKind::kAppendText, ToString(name))) return fault;
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  Node* file = place.Folder->Child(place.Leaf);
  // A missing file is an error here and is not created.
  if (file == nullptr || file->IsFolder()) return code::kFileNotFound;
  handle = next_handle_++;
  // Starting at the file's size makes the first write land after what is there.
  open_[handle] = OpenFile{file, file->Size, ToString(name)};
  return code::kOk;
}

int SimPc::WriteText(Handle handle, const Text& text) {
  Faults.Tick();
  OpenFile* f = Find(handle);
  if (f != nullptr && Noting()) Note("write " + f->Name + " " + std::to_string(text.Length()));
  // The handle is looked up first because the file's name tells Inject the drive. A bad handle is
  // still counted, under no drive.
  int fault = Inject(CallKind::kWriteText, NameOf(f));
  if (f == nullptr) return fault != 0 ? fault : code::kInvalidHandle;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.Data());
  uint16_t length = text.Length();
  if (fault == kShortRead) {
    Store(*f, bytes, static_cast<uint16_t>(length / 2));
    return code::kDiskFull;
  }
  if (fault != 0) return fault;
  // A negative TextRoom means no limit. With room for 10, a first line of 6 leaves 4; a second
  // stores 4 of its bytes and answers disk full, and after that no further byte fits.
  if (TextRoom < 0 || TextRoom >= length) {
    if (TextRoom >= 0) TextRoom -= length;
    return Store(*f, bytes, length);
  }
  uint16_t fits = static_cast<uint16_t>(TextRoom);
  TextRoom = 0;
  Store(*f, bytes, fits);
  return code::kDiskFull;
}

int SimPc::CloseText(Handle handle) { return Close(handle, CallKind::kCloseText); }

SimPc::OpenFile* SimPc::Find(Handle handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

const std::string& SimPc::NameOf(const OpenFile* f) {
  // Static because a reference is returned; a temporary would be gone by the time the caller read
  // it.
  static const std::string none;
  return f == nullptr ? none : f->Name;
}

void SimPc::Note(const std::string& call) {
  if (RecordCalls) Calls.push_back(call);
  if (OnCall) OnCall(call);
}

int SimPc::Inject(CallKind kind, const std::string& name) {
  // The count is taken first, even if a gone medium would fail the call anyway. The result is 0, a
  // failure code, or kShortRead for the kinds that CutsShort accepts.
  uint8_t letter = LetterOf(name);
  int fault = Faults.Take(kind, letter);
  if (fault == kMediumGone) {
    if (letter != 0) GoneMedia.insert(letter);
    // With a drive, the fault is set to 0 so that the GoneMedia test below picks the code that
    // suits the kind, for this call as for later ones. Without a drive no medium can go, so the
    // call just fails.
    fault = letter != 0 ? 0 : code::kDriveNotReady;
  }
  if (fault == kShortRead && !CutsShort(kind)) fault = code::kReadFault;
  if (fault == 0 && letter != 0 && !GoneMedia.empty() && GoneMedia.count(letter) != 0)
    fault = kind == CallKind::kMediumStatus ? code::kDriveNotReady : code::kReadFault;
  if (fault != 0) Faults.NoteFailure(FailedCall{kind, fault, letter, name});
  return fault;
}

int SimPc::MediumStatus(DriveNumber drive) {
  Faults.Tick();
  // The drive is written as a name, such as "D:", so that Inject finds its letter in the usual
  // way.
  return Inject(CallKind::kMediumStatus, std::string(1, static_cast<char>(DriveLetter(drive))) + ":");
}

Text SimPc::UnitRemark(DriveNumber drive) {
  Faults.Tick();
  auto it = Remarks.find(DriveLetter(drive));
  return it == Remarks.end() ? Text() : Text(it->second.c_str());
}

int SimPc::OpenRecords(const Text& name, Handle& handle) {
  Faults.Tick();
  if (Noting()) Note("open " + ToString(name));
  if (int fault = Inject(CallKind::kOpenRecords, ToString(name))) return fault;
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  Node* file = place.Folder->Child(place.Leaf);
  if (file == nullptr || file->IsFolder()) return code::kFileNotFound;
  handle = next_handle_++;
  open_[handle] = OpenFile{file, 0, ToString(name)};
  return code::kOk;
}

int SimPc::CheckText(Handle handle, const Text& name) {
  Faults.Tick();
  if (Noting()) Note("check " + ToString(name));
  if (int fault = Inject(CallKind::kCheckText, ToString(name))) return fault;
  OpenFile* f = Find(handle);
  if (f == nullptr) return code::kInvalidHandle;
  Place place = Locate(ToString(name));
  if (place.Code != 0) return place.Code;
  // Compares the node and not the name, so a new file under the old name does not pass for the one
  // that is open.
  return place.Folder->Child(place.Leaf) == f->File ? code::kOk : code::kFileNotFound;
}

void SimPc::Unlink(const std::string& name) {
  Place place = Locate(name);
  if (place.Code != 0) return;
  auto& children = place.Folder->Children;
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (*it == nullptr || !SameName((*it)->Name, place.Leaf)) continue;
    // The node moves to unlinked_ instead of being destroyed, so handles open on it keep working
    // after the name is gone.
    unlinked_.push_back(std::move(*it));
    children.erase(it);
    // Must return here, since the erase has made the loop's iterator invalid.
    return;
  }
}

int SimPc::Seek(Handle handle, int64_t position) {
  Faults.Tick();
  if (Noting()) Note("seek " + std::to_string(position));
  OpenFile* f = Find(handle);
  if (int fault = Inject(CallKind::kSeek, NameOf(f))) return fault;
  if (f == nullptr) return code::kInvalidHandle;
  // Any position is accepted. Past the end, a read gets nothing and a write fills the gap with
  // zeros.
  f->Position = position;
  return code::kOk;
}

int SimPc::FileSize(Handle handle, int64_t& size) {
  Faults.Tick();
  if (Noting()) Note("size");
  OpenFile* f = Find(handle);
  // Set before anything can fail, so a failed call leaves 0 and not an old value.
  size = 0;
  if (int fault = Inject(CallKind::kFileSize, NameOf(f))) return fault;
  size = f == nullptr ? 0 : f->File->Size;
  return f == nullptr ? code::kInvalidHandle : code::kOk;
}

int SimPc::ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) {
  Faults.Tick();
  if (Noting()) Note("read " + std::to_string(count));
  got = 0;
  OpenFile* f = Find(handle);
  int fault = Inject(CallKind::kReadRecords, NameOf(f));
  // Only real codes stop here; kShortRead is negative and goes on to the halving below.
  if (fault > 0) return fault;
  if (f == nullptr) return code::kInvalidHandle;
  // A Readable of 0 or more ends the data early although FileSize still reports the full size. At
  // that end the read answers kOk with got 0.
  int64_t end = f->File->Readable >= 0 ? std::min(f->File->Size, f->File->Readable) : f->File->Size;
  if (f->Position >= end) return code::kOk;
  got = static_cast<uint16_t>(std::min<int64_t>(count, end - f->Position));
  if (fault == kShortRead) got = static_cast<uint16_t>(got / 2);
  const std::vector<uint8_t>& bytes = f->File->Bytes;
  size_t at = static_cast<size_t>(f->Position);
  // Bytes may be shorter than Size, and the rest reads as zeros. With Size 10, 4 stored bytes and
  // position 2, a read of 6 copies 2 bytes and clears 4.
  size_t stored = at < bytes.size() ? std::min(bytes.size() - at, static_cast<size_t>(got)) : 0;
  if (stored > 0) std::memcpy(buffer, bytes.data() + at, stored);
  std::memset(buffer + stored, 0, got - stored);
  f->Position += got;
  return code::kOk;
}

int SimPc::WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) {
  Faults.Tick();
  OpenFile* f = Find(handle);
  if (f != nullptr && Noting()) Note("write " + f->Name + " " + std::to_string(count));
  int fault = Inject(CallKind::kWriteRecords, NameOf(f));
  if (f == nullptr) return fault != 0 ? fault : code::kInvalidHandle;
  if (fault == kShortRead) {
    Store(*f, buffer, static_cast<uint16_t>(count / 2));
    return code::kDiskFull;
  }
  return fault != 0 ? fault : Store(*f, buffer, count);
}

int SimPc::Store(OpenFile& f, const uint8_t* buffer, uint16_t count) {
  std::vector<uint8_t>& bytes = f.File->Bytes;
  // Gives a file that had only a size its real zeros first, so that writing into it cannot shrink
  // it.
  bytes.resize(static_cast<size_t>(f.File->Size));
  for (uint16_t i = 0; i < count; ++i) {
    size_t at = static_cast<size_t>(f.Position++);
    // Bridges a position past the end: with 3 bytes stored, one byte written at position 5 makes
    // the size 6, with zeros at 3 and 4.
    if (at >= bytes.size()) bytes.resize(at + 1);
    bytes[at] = buffer[i];
  }
  f.File->Size = static_cast<int64_t>(bytes.size());
  return code::kOk;
}

int SimPc::CloseRecords(Handle handle) { return Close(handle, CallKind::kCloseRecords); }

// A close that fails still lets the handle go, as DOS and Linux both do.
int SimPc::Close(Handle handle, CallKind kind) {
  Faults.Tick();
  OpenFile* f = Find(handle);
  if (f != nullptr && Noting()) Note("close " + f->Name);
  // The name is used before the erase below, which destroys the entry that f points to.
  int fault = Inject(kind, NameOf(f));
  if (f == nullptr) return fault != 0 ? fault : code::kInvalidHandle;
  open_.erase(handle);
  return fault;
}

int SimPc::CreateScratch(Handle& handle) {
  Faults.Tick();
  if (Noting()) Note("create scratch");
  // Set first, so a failed call cannot leave the caller with a handle that looks open.
  handle = kNoHandle;
  if (int fault = Inject(CallKind::kCreateScratch, "scratch")) return fault;
  // The node belongs to no folder, so searches and paths do not find it.
  scratches_.push_back(std::make_unique<Node>());
  handle = next_handle_++;
  open_[handle] = OpenFile{scratches_.back().get(), 0, "scratch"};
  return code::kOk;
}

int SimPc::RemoveScratch(Handle handle) {
  Faults.Tick();
  if (Noting()) Note("remove scratch");
  OpenFile* f = Find(handle);
  int fault = Inject(CallKind::kRemoveScratch, "scratch");
  auto it = std::find_if(scratches_.begin(), scratches_.end(),
                         [&](const std::unique_ptr<Node>& n) { return f != nullptr && n.get() == f->File; });
  if (it == scratches_.end()) return fault != 0 ? fault : code::kInvalidHandle;
  // A failed removal loses the handle but keeps the node in scratches_, like a file left behind on
  // the disk.
  if (fault != 0) {
    open_.erase(handle);
    return fault;
  }
  // The contents are saved for inspection before the node is destroyed, and the handle goes before
  // the node it points to.
  ScratchBytes.append((*it)->Bytes.begin(), (*it)->Bytes.end());
  open_.erase(handle);
  scratches_.erase(it);
  return code::kOk;
}

uint32_t SimPc::LargestFreeBlock() {
  Faults.Tick();
  return FreeMemory;
}

void* SimPc::Obtain(uint16_t size) {
  Faults.Tick();
  // Any fault code gives the same result, since the caller sees only a null pointer.
  if (Faults.Take(CallKind::kObtain, 0) != 0) {
    Faults.NoteFailure(FailedCall{CallKind::kObtain, code::kOutOfMemory, 0, ""});
    return nullptr;
  }
  // With 100 bytes free, a block of 60 is given and a second one refused, as only 40 remain. This
  // refusal is not noted as an injected failure.
  if (size == 0 || size > FreeMemory) return nullptr;
  FreeMemory -= size;
  ++BlocksOut;
  ++BlocksObtained;
  LargestObtained = std::max(LargestObtained, size);
  return std::malloc(size);
}

void SimPc::Release(void* block, uint16_t size) {
  Faults.Tick();
  if (block == nullptr) return;
  // The size is the caller's word and is not checked, so it must be the one given to Obtain or
  // FreeMemory drifts.
  FreeMemory += size;
  --BlocksOut;
  std::free(block);
}

// A function that answers a failure fails as DOS fails it: carry, a code in AX, nothing done.
void SimPc::CallInterrupt(uint8_t number, Regs& regs) {
  Faults.Tick();
  // Recorded before the handler can change AX, and also for a call that is then made to fail.
  InterruptsCalled.emplace_back(number, regs.AX());
  uint16_t ax = regs.AX();
  bool ioctl = number == 0x21 && (ax == 0x4408 || ax == 0x4409);
  if (ioctl || (number == 0x2F && ax == 0x1503)) {
    // 4408h and 4409h count drives from 1 = A (0: the current one), 1503h from 0 = A.
    unsigned drive = ioctl ? regs.BL() - 1u : regs.CX();
    // BL 4 and CX 3 both give 'D'. BL 0 wraps to a huge number, which is not below 26, so the call
    // counts under no letter.
    uint8_t letter = drive < 26 ? static_cast<uint8_t>('A' + drive) : 0;
    int fault = Faults.Take(CallKind::kInterrupt, letter);
    if (fault > 0) {
      Faults.NoteFailure(FailedCall{CallKind::kInterrupt, fault, letter, ""});
      regs.AX() = static_cast<uint16_t>(fault);
      regs.Flags |= kCarryFlag;
      return;
    }
  }
  // Without a handler the registers stay as the caller set them.
  if (Interrupt) Interrupt(number, regs);
}

std::string SimPc::FileText(const std::string& name) {
  Place place = Locate(name);
  if (place.Code != 0) return "";
  Node* file = place.Folder->Child(place.Leaf);
  if (file == nullptr) return "";
  std::string s(file->Bytes.begin(), file->Bytes.end());
  // Fills up with zeros to the file's size, as a read would show it. A missing file gives the same
  // empty string as an empty one; Exists tells them apart.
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
  // A last line without its CR and LF is kept too: "a\r\nb" gives "a" and "b", while "a\r\n" gives
  // only "a".
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace korvo::sim
