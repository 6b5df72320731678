// Reading a disc that may be damaged, in bounded time. A sweep reads a span front to back and,
// after a request that fails, jumps on (1, 2, 4 ... requests) as readers of damaged media do,
// so that a bad region costs a few failed reads, not one per sector; a repair then comes back,
// with the time that is left, to what the sweeps jumped over, then trims each failed region,
// reading it sector by sector from either end up to a bad sector; a scrape, last, reads what
// is left inside, sector by sector, the shortest regions first. What is left is "not read",
// never "read". What is read may be kept beyond the run (ReadKeeper): the map then says a sector is
// read only once its bytes are kept.
#pragma once

#include <stdint.h>

#include "drive/record/disc_map.h"
#include "drive/record/figures.h"
#include "drive/record/options.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// The map is saved at least this often while a keeper keeps what is read.
constexpr uint64_t kSaveMicroseconds = 5000000;
// Without a limit given, a test may take three times what its reading takes at the speed seen
// so far, and a minute at least.
constexpr uint32_t kLeastLimitSeconds = 60;
constexpr uint32_t kLimitTimesReading = 3;

// One sector read alone, as every phase reads one: once more when the first read fails, since a
// drive often reads on its second try what it missed on its first.
struct SectorRead {
  ReadResult Result = ReadResult::kOk;  // kUnreadable only when both reads failed
  bool FirstRead = false;               // the first read succeeded: its time is a move's and a read's
  uint64_t FirstMicroseconds = 0;       // how long the first read took
};
SectorRead ReadSector(DrivePort& port, uint32_t lba);

// Whether a read's result ends the drive's test: its disc or the drive gone, or the disc
// changed; and which halt it is.
bool EndsTest(ReadResult r);
Halt HaltOf(ReadResult r);

// Asked between reads: whether the run was asked to end (a Ctrl-C, a signal).
class StopRequest {
 public:
  virtual bool Requested() = 0;

 protected:
  ~StopRequest() = default;
};

// A drive's test's time: a limit given, or the default one, which grows with what the reading
// sets out to read and shrinks as the drive proves fast.
class TimeBudget {
 public:
  // limit_seconds 0: the default limit.
  TimeBudget(DrivePort& port, StopRequest& stop, uint32_t limit_seconds);

  // What the reading phase sets out to read.
  void Plan(uint64_t sectors) { planned_ = sectors; }
  // A request read whole in one go, for the default limit's speed.
  void Learn(uint32_t sectors, uint64_t microseconds);
  // kInterrupted, kTimeLimit, or kNone while the test may go on.
  Halt Check();
  uint64_t LimitMicroseconds() const;
  uint64_t ElapsedMicroseconds() { return port_.Microseconds() - start_; }
  uint64_t LeftMicroseconds();

 private:
  DrivePort& port_;
  StopRequest& stop_;
  uint64_t start_;
  uint64_t given_;
  uint64_t planned_ = 0;
  uint64_t learned_sectors_ = 0;
  uint64_t learned_microseconds_ = 0;
};

// What the reads of a span come to, for its status line and its timing.
class ReadWatcher {
 public:
  // A request of a sweep: whole, or failed (ok false), and how long it took.
  virtual void Took(uint32_t lba, uint32_t sectors, uint64_t microseconds, bool ok) = 0;
  // done sectors of the span (a sweep) or of what was pending (a repair) dealt with so far:
  // read, jumped over, or found bad.
  virtual void Progress(uint64_t done) = 0;

 protected:
  ~ReadWatcher() = default;
};

// Where a scan keeps what it reads beyond the run: an image of its sectors and a map of the
// disc in GNU ddrescue's format (--map, --image).
class ReadKeeper {
 public:
  // Before a drive's test: the map of its disc that the run goes on from (the files options
  // name), into map (untried wherever nothing was read yet), and the image made ready. False
  // with why in a line; the files are then as they were.
  virtual bool Begin(const DriveOptions& options, const Identity& id, DiscMap& map, Text& why) = 0;
  // sectors read whole at lba and their bytes, kept; false when they could not be (Why).
  virtual bool Keep(uint32_t lba, uint32_t sectors, const uint8_t* bytes) = 0;
  // The map as it stands saved, every sector it says is read kept before; false when it could
  // not be (Why).
  virtual bool Save(const DiscMap& map) = 0;
  // What the last Keep or Save that failed came to, in a line.
  virtual const Text& Why() const = 0;

 protected:
  ~ReadKeeper() = default;
};

class SurfaceReader {
 public:
  SurfaceReader(DrivePort& port, DiscMap& map, TimeBudget& budget, ReadKeeper* keeper = nullptr)
      : port_(port), map_(map), budget_(budget), keeper_(keeper), saved_at_(port.Microseconds()) {}

  // Reads [from, to) front to back, 64 KiB at a time. After a failed request it jumps on and
  // marks what it jumped over untried; whatever it could not reach when it stops is marked
  // untried too. The watcher's progress counts the span's sectors dealt with.
  Halt Sweep(uint32_t from, uint32_t to, ReadWatcher& watcher);
  // Comes back to what is untried within [from, to), then trims what failed, in the time
  // left. The watcher's progress counts the sectors of Pending dealt with.
  Halt Repair(uint32_t from, uint32_t to, ReadWatcher& watcher);
  // Reads what trimming left of the failed regions within [from, to) sector by sector, the
  // shortest regions first, in the time left; the watcher's progress as Repair's.
  Halt Scrape(uint32_t from, uint32_t to, ReadWatcher& watcher);
  // The sectors repair has to deal with in [from, to).
  uint32_t Pending(uint32_t from, uint32_t to) const;
  // The map saved by the keeper, if there is one: kNotKept when it could not be.
  Halt Save();

 private:
  Halt Check();
  Halt Forward(uint32_t from, uint32_t to, ReadWatcher* watcher, uint64_t& done);
  Halt Backward(uint32_t from, uint32_t to);
  Halt UntriedRounds(uint32_t from, uint32_t to, ReadWatcher& watcher, uint32_t pending);
  Halt Trim(uint32_t from, uint32_t to, ReadWatcher& watcher, uint32_t pending);
  Halt ScrapeRounds(uint32_t from, uint32_t to, ReadWatcher& watcher, uint32_t pending);
  // A sector read alone (ReadSector), noted in the map: kOk, kUnreadable, or a stop.
  ReadResult ReadAlone(uint32_t lba);
  bool Note(uint32_t first, uint32_t count, SectorState state);
  // Sectors read whole, kept by the keeper if there is one, then noted read; false when they
  // could not be kept.
  bool NoteRead(uint32_t first, uint32_t count);

  DrivePort& port_;
  DiscMap& map_;
  TimeBudget& budget_;
  ReadKeeper* keeper_;
  uint64_t saved_at_;
  bool full_ = false;
  bool unkept_ = false;
};

}  // namespace korvo::drive
