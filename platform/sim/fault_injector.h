// The simulated PC's faults: its calls counted by kind, and the Nth call of a kind made to fail,
// once or from then on, with a failure that kind of call can really have.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace korvo::sim {

// The boundary's calls that can fail. The console and the clock have no failure to give (BIOS
// calls; on Linux a screen write that fails is the platform's own business), nor have Release,
// LargestFreeBlock (a size, not a success), UnitRemark, CheckBreak and Low. CallInterrupt counts
// only the functions that answer a failure (carry and a code in AX): 21h 4408h and 4409h, 2Fh
// 1503h; the other extension functions have no failure answer.
enum class CallKind : uint8_t {
  kFindFirst,
  kFindNext,
  kCreateText,
  kAppendText,
  kWriteText,
  kCloseText,
  kCheckText,
  kOpenRecords,
  kSeek,
  kFileSize,
  kReadRecords,
  kWriteRecords,
  kCloseRecords,
  kCreateScratch,
  kRemoveScratch,
  kObtain,  // and ObtainReadBlock, which the simulated PC gives from the same memory
  kMediumStatus,
  kInterrupt,
};
constexpr int kCallKinds = 18;

const char* KindName(CallKind kind);

// Beside the failure codes: a read that gets half of what it asked and answers 0, or a write
// that stores half and answers 39 (disk full).
constexpr int kShortRead = -1;
// The medium of the call's drive goes away there: that call and every later one on its files
// fails with 161, and MediumStatus gives 152, until a test puts it back.
constexpr int kMediumGone = -2;

// The counting core, for any boundary whose calls come in KindCount kinds numbered from 0.
template <typename KindT>
struct BasicFault {
  KindT Kind = KindT{};
  // The call of Kind that fails first, counted from 1.
  uint32_t At = 1;
  // A failure code, as the boundary's kind of call knows them.
  int Code = 0;
  bool FromThenOn = false;
  // Only calls on this one of the boundary's things count (a DOS drive by its capital letter, a
  // drive of the fake drive host by its own letter); 0: every call.
  uint8_t Letter = 0;
};

// A call that failed for a fault, as it happened.
template <typename KindT>
struct BasicFailedCall {
  KindT Kind;
  int Code;
  uint8_t Letter;    // 0 for a call of no drive
  std::string Name;  // the file's name as the run gave it, "scratch" for a scratch file
};

void DefaultOverBudget();

template <typename KindT, int KindCount>
class BasicFaultInjector {
 public:
  using Fault = BasicFault<KindT>;
  using FailedCall = BasicFailedCall<KindT>;

  void Add(const Fault& fault) { faults_.push_back(fault); }
  // Every call of kind from the first on.
  void FailEvery(KindT kind, int code) { Add(Fault{kind, 1, code, true, 0}); }
  // Forgets the faults and the counts; the hooks and the budget stay.
  void Clear() {
    faults_.clear();
    for (int k = 0; k < KindCount; ++k) {
      calls_[k] = 0;
      failures_[k] = 0;
      for (uint32_t& n : lettered_[k]) n = 0;
    }
    ticks_ = 0;
  }

  // Counts one call of kind on letter's thing (0: none) and gives how it must fail, 0 when it
  // must not. The boundary calls it at the start of each call of these kinds.
  int Take(KindT kind, uint8_t letter) {
    int k = Index(kind);
    ++calls_[k];
    if (letter >= 'A' && letter <= 'Z') ++lettered_[k][letter - 'A'];
    // Nearly every call of a sweep's run: nothing to look for.
    return faults_.empty() && !OnTake ? 0 : Look(kind, letter);
  }
  // A call that the boundary failed: counted, and told to OnFailure.
  void NoteFailure(const FailedCall& call) {
    ++failures_[Index(call.Kind)];
    if (OnFailure) OnFailure(call);
  }
  // Every call of the boundary, for the budget.
  void Tick() {
    if (++ticks_ > Budget && Budget != 0) OverBudget();
  }

  uint32_t Calls(KindT kind) const { return calls_[Index(kind)]; }
  uint32_t Calls(KindT kind, uint8_t letter) const {
    return letter >= 'A' && letter <= 'Z' ? lettered_[Index(kind)][letter - 'A'] : 0;
  }
  uint32_t Failures(KindT kind) const { return failures_[Index(kind)]; }
  uint64_t Ticks() const { return ticks_; }

  // Told of every call that failed for a fault (injected here, or on a medium gone).
  std::function<void(const FailedCall&)> OnFailure;
  // Each call of a kind, as it is taken.
  std::function<void(KindT kind, uint8_t letter)> OnTake;
  // The most calls a run may make, every call counted; 0: no end. A run that makes more does not
  // end, and OverBudget is called (by default: a message and an abort, since a run never
  // returns early).
  uint64_t Budget = 0;
  std::function<void()> OverBudget = [] { DefaultOverBudget(); };

 private:
  static int Index(KindT kind) { return static_cast<int>(kind); }
  int Look(KindT kind, uint8_t letter) {
    int k = Index(kind);
    uint32_t nth = calls_[k];
    uint32_t on_thing = letter >= 'A' && letter <= 'Z' ? lettered_[k][letter - 'A'] : 0;
    if (OnTake) OnTake(kind, letter);
    for (const Fault& f : faults_) {
      if (f.Kind != kind || (f.Letter != 0 && f.Letter != letter)) continue;
      uint32_t n = f.Letter != 0 ? on_thing : nth;
      if (n == f.At || (f.FromThenOn && n > f.At)) return f.Code;
    }
    return 0;
  }

  std::vector<Fault> faults_;
  uint32_t calls_[KindCount] = {};
  uint32_t failures_[KindCount] = {};
  // Calls by kind and letter A to Z.
  uint32_t lettered_[KindCount][26] = {};
  uint64_t ticks_ = 0;
};

using FaultInjector = BasicFaultInjector<CallKind, kCallKinds>;
using Fault = FaultInjector::Fault;
using FailedCall = FaultInjector::FailedCall;

}  // namespace korvo::sim
