#include "survey/survey.h"

#include "base/failure_text.h"
#include "console/console.h"
#include "detect/driver.h"
#include "detect/units.h"
#include "log/log_file.h"
#include "platform/platform.h"

namespace korvo {

namespace {

constexpr uint8_t kAttempts = 64;

struct UnitCounts {
  int32_t Folders = 0;
  int32_t Documents = 0;
  int32_t Hidden = 0;
  int32_t System = 0;
  bool OutOfMemory = false;  // reported once per unit
};

// A queue of folders whose nodes come from the memory service. Every path starts with the
// unit's root, which the nodes leave out.
class FolderQueue {
 public:
  FolderQueue(Platform& pc, const Text& root) : pc_(pc), root_(root) {}
  ~FolderQueue() {
    while (!Empty()) Pop();
  }

  bool Empty() const { return head_ == nullptr; }
  Text Front() const { return Text(root_).Append(PathOf(head_), head_->Length); }

  // check: whether to ask the memory service first; the root is queued without asking.
  // False when there was no memory for the node.
  bool Push(const Text& path, bool check) {
    uint16_t size = FolderNodeSize(path);
    if (check && pc_.LargestFreeBlock() < size) return false;
    auto* node = static_cast<FolderNode*>(pc_.Obtain(size));
    if (node == nullptr) return false;
    node->Next = nullptr;
    node->Length = static_cast<uint8_t>(size - sizeof(FolderNode));
    for (uint16_t i = 0; i < node->Length; ++i) PathOf(node)[i] = static_cast<char>(path[kRootLength + i]);
    if (tail_ == nullptr) {
      head_ = node;
    } else {
      tail_->Next = node;
    }
    tail_ = node;
    return true;
  }

  void Pop() {
    FolderNode* node = head_;
    head_ = node->Next;
    if (head_ == nullptr) tail_ = nullptr;
    pc_.Release(node, static_cast<uint16_t>(sizeof(FolderNode) + node->Length));
  }

 private:
  static char* PathOf(FolderNode* node) { return reinterpret_cast<char*>(node + 1); }

  Platform& pc_;
  const Text& root_;
  FolderNode* head_ = nullptr;
  FolderNode* tail_ = nullptr;
};

bool IsFolder(const SearchEntry& e) { return e.Attribute == 16 || e.Attribute == 18; }

bool IsDots(const Text& name) { return name == "." || name == ".."; }

int64_t* BestSizeOf(RunState& run, uint8_t drive) {
  return drive >= 1 && drive <= kLastBestDrive ? &run.BestSize[drive] : nullptr;
}

void ReportFailure(RunState& run, int code) {
  Text fail_text(FailureText(code));
  Text root = UnitRoot(run.CurUnit);
  EndStep(run);
  ShowStep(run, Text("unit ").Append(root).Append(" (").Append(fail_text).AppendChar(')'),
           colour::kRed);
  WriteLogLine(run, Text("Search medium ").Append(root).Append("  : failed ").Append(fail_text));
  if (fail_text == "unit not ready")
    WriteLogLine(run, "Insert some medium into drive before you launch Korvo");
}

void TakeEntry(RunState& run, const Text& folder, const SearchEntry& e, UnitCounts& counts,
               FolderQueue& queue) {
  if (!IsFolder(e)) {
    ++counts.Documents;
    if (e.Attribute == attr::kSystem) ++counts.System;
    if (e.Attribute == attr::kHidden) ++counts.Hidden;
    int64_t* best = BestSizeOf(run, run.CurUnit);
    if (best != nullptr && *best < e.Size) {
      *best = e.Size;
      run.BestPath[run.CurUnit] = Text(folder).Append(e.Name);
    }
  } else if (!IsDots(e.Name)) {
    ++counts.Folders;
    // Cut at 255, a subfolder's path can come out as the folder's own, whose search then
    // finds that subfolder again: queued once more, the walk would never end.
    Text path = Text(folder).Append(e.Name).AppendChar('\\');
    // A folder that finds no memory stays counted but unwalked; the first of a unit is
    // reported, so that a count short of the medium's is never silent.
    if (!(path == folder) && !queue.Push(path, true) && !counts.OutOfMemory) {
      counts.OutOfMemory = true;
      ReportFailure(run, code::kOutOfMemory);
    }
  }
}

void SearchFolder(RunState& run, const Text& folder, UnitCounts& counts, FolderQueue& queue) {
  Text pattern = Text(folder).Append("*.*");
  SearchEntry entry;
  int result = run.Pc.FindFirst(pattern, attr::kAll, entry);
  for (uint8_t attempt = 1; result != code::kOk && attempt < kAttempts; ++attempt)
    result = run.Pc.FindFirst(pattern, attr::kAll, entry);
  if (result != code::kOk) {
    ReportFailure(run, result);
    return;
  }
  do {
    TakeEntry(run, folder, entry, counts, queue);
  } while ((result = run.Pc.FindNext(entry)) == code::kOk);
  // A folder that cannot be read to its end keeps what was read, and says so once.
  if (result != code::kNoMoreFiles) ReportFailure(run, result);
}

void WriteReport(RunState& run, const UnitCounts& counts) {
  Text root = UnitRoot(run.CurUnit);
  if (counts.Folders > 0 || counts.Documents > 0) WriteLogLine(run, Text("Search medium ").Append(root));
  if (counts.Folders > 0) WriteLogLine(run, Text().AppendSigned(counts.Folders).Append(" folders"));
  Text line;
  if (counts.Documents > 0) line.AppendSigned(counts.Documents).Append(" documents");
  if (counts.Hidden > 0 || counts.System > 0) {
    line.Append(" (");
    if (counts.Hidden > 0) line.AppendSigned(counts.Hidden).Append(" hidden  ");
    if (counts.System > 0) line.AppendSigned(counts.System).Append(" system  ");
    line.AppendChar(')');
  }
  WriteLogLine(run, line);
  const int64_t* best = BestSizeOf(run, run.CurUnit);
  if (best != nullptr && *best > 0) {
    // In pieces: a path of 255 characters would not fit one text with the rest of the line.
    WriteLog(run, "Found file suitable for benchmarking: ");
    WriteLog(run, run.BestPath[run.CurUnit]);
    WriteLogLine(run, Text(", ").AppendSigned(*best).Append(" bytes"));
  }
}

void SurveyUnit(RunState& run) {
  UnitCounts counts;
  Text root = UnitRoot(run.CurUnit);
  SearchEntry ignored;
  run.Pc.FindFirst(Text(root).Append("*.*"), attr::kAll, ignored);
  FolderQueue queue(run.Pc, root);
  // Without the root nothing of the unit would be walked, which must not look like an empty medium.
  if (!queue.Push(root, false)) ReportFailure(run, code::kOutOfMemory);
  while (!queue.Empty()) {
    SearchFolder(run, queue.Front(), counts, queue);
    queue.Pop();
  }
  WriteReport(run, counts);
}

}  // namespace

void SurveyStep(RunState& run) {
  ShowStep(run, "searching media structure", colour::kLightGrey);
  for (uint8_t d = 1; d <= kLastBestDrive; ++d) run.BestSize[d] = 0;
  SurveyMedia(run);
}

void SurveyMedia(RunState& run) {
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit) {
    run.CurUnit = static_cast<uint8_t>(unit);
    SurveyUnit(run);
  }
}

}  // namespace korvo
