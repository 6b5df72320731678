// BAREBNCH.EXE, for scripts/overhead.sh dos: the four benchmark loops as plain INT 21h calls
// on D:\BENCH.BIN, with the same calls per iteration as korvo makes on DOS, the same two timer
// readings per sample and the same pause before each loop, and nothing else. Writes the counts
// of each whole loop to BAREBNCH.TXT in the current folder.
#include "bench/iterations.h"
#include "testing/dos/phase_timing.h"

namespace korvo::dos::tool {
namespace {

constexpr uint32_t kStartValue = 4242;
constexpr uint16_t kFileSize = static_cast<uint16_t>(70000 & 0xFFFF);
const char kFile[] = "D:\\BENCH.BIN";
const char kScratch[] = "korvo";

// INT 21h with AX, BX, CX and DX; AX comes back, DX in dx, carry as the result.
inline bool Dos(uint16_t& ax, uint16_t bx, uint16_t cx, uint16_t& dx) {
  bool carry;
  asm volatile("int $0x21" : "+a"(ax), "+d"(dx), "=@ccc"(carry) : "b"(bx), "c"(cx) : "memory");
  return carry;
}

inline uint16_t Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Dos(ax, bx, cx, dx);
  return ax;
}

struct Loop {
  uint32_t State = kStartValue;
  uint16_t Average = 0;
  uint32_t Before = 0;
  uint8_t Byte = 0;

  uint16_t Draw(uint16_t n) {
    State = State * 1664525u + 1013904223u;
    return static_cast<uint16_t>(((State >> 16) * n) >> 16);
  }
  // The pause of the opening status line, as korvo makes it.
  void Pause() {
    uint32_t micro = static_cast<uint32_t>(8 + Draw(8)) * 1000;
    uint16_t ax = 0x8600, dx = static_cast<uint16_t>(micro & 0xFFFF);
    asm volatile("int $0x15" : "+a"(ax), "+d"(dx) : "c"(static_cast<uint16_t>(micro >> 16)) : "memory", "cc");
  }
  void Start() { Before = ReadCounts(); }
  // One sample in hundredths (11932 counts each), into a running average.
  void Sample() {
    uint32_t span = ReadCounts() - Before;
    uint16_t sample = static_cast<uint16_t>((span + 5966) / 11932);
    if (sample >= 1000) return;
    if (Average == 0) {
      Average = sample;
    } else {
      uint16_t sum = static_cast<uint16_t>(Average + sample);
      Average = static_cast<uint16_t>((sum >> 1) + ((sum & 1) & (sum >> 1)));
    }
  }
  static uint16_t Open() {
    uint16_t ax = 0x3D00, dx = Near(kFile);
    Dos(ax, 0, 0, dx);
    return ax;
  }
  // The size as korvo takes it: where the file is, its end, and back.
  static uint32_t Size(uint16_t h) {
    uint16_t here_low = 0x4201, here_high = 0;
    Dos(here_low, h, 0, here_high);
    uint16_t end_low = 0x4202, end_high = 0;
    Dos(end_low, h, 0, end_high);
    uint16_t ax = 0x4200, dx = here_low;
    Dos(ax, h, here_high, dx);
    return (static_cast<uint32_t>(end_high) << 16) | end_low;
  }
  static uint32_t Position(uint32_t size, uint16_t r) {
    double exact = static_cast<double>(size) * (static_cast<double>(r) / 100.0);
    uint32_t whole = static_cast<uint32_t>(exact);
    double rest = exact - static_cast<double>(whole);
    if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0)) ++whole;
    return whole;
  }
  static void Seek(uint16_t h, uint32_t p) {
    uint16_t ax = 0x4200, dx = static_cast<uint16_t>(p & 0xFFFF);
    Dos(ax, h, static_cast<uint16_t>(p >> 16), dx);
  }
};

void RawRead(Loop& l, uint32_t total) {
  uint16_t h = Loop::Open();
  for (uint32_t i = 0; i < total; ++i) {
    l.Start();
    Loop::Seek(h, 0);
    Call(0x3F00, h, 1, Near(&l.Byte));
    l.Sample();
  }
  Call(0x3E00, h);
}

void RandomRead(Loop& l, uint32_t total) {
  uint16_t h = Loop::Open();
  for (uint32_t i = 0; i < total; ++i) {
    l.Start();
    Loop::Seek(h, 0);
    uint16_t n = static_cast<uint16_t>(1 + l.Draw(kFileSize));
    uint16_t segment = Call(0x4800, static_cast<uint16_t>((static_cast<uint32_t>(n) + 15) >> 4));
    uint16_t ax = 0x3F00;
    asm volatile("pushw %%ds\n\tmovw %w4, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax) : "b"(h), "c"(n), "d"(0), "r"(segment) : "memory", "cc");
    l.Sample();
    ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "r"(segment) : "memory", "cc");
  }
  Call(0x3E00, h);
}

void RandomAccess(Loop& l, uint32_t total) {
  Call(0x2C00);  // the reseed from the clock
  uint16_t h = Loop::Open();
  for (uint32_t i = 0; i < total; ++i) {
    l.Start();
    uint32_t size = Loop::Size(h);
    Loop::Seek(h, Loop::Position(size, l.Draw(100)));
    l.Sample();
  }
  Call(0x3E00, h);
}

void Transfer(Loop& l, uint32_t total) {
  Call(0x2C00);
  uint16_t scratch = Call(0x5B00, 0, 0, Near(kScratch));
  for (uint32_t i = 1; i <= total; ++i) {
    l.Start();
    uint16_t h = Loop::Open();
    uint32_t size = Loop::Size(h);
    Loop::Seek(h, Loop::Position(size, l.Draw(99)));
    Call(0x3F00, h, 1, Near(&l.Byte));
    Call(0x4000, scratch, 1, Near(&l.Byte));
    Call(0x3E00, h);
    l.Sample();
    if (i % kTransferProgressEvery == 0) {
      Call(0x3E00, scratch);
      scratch = Call(0x3C00, 0, 0, Near(kScratch));
    }
  }
  Call(0x3E00, scratch);
  Call(0x4100, 0, 0, Near(kScratch));
}

struct Phase {
  const char* Name;
  void (*Run)(Loop& l, uint32_t total);
  uint32_t Total;
};

const Phase kPhases[] = {
    {"raw_read", RawRead, kRawReadIterations},
    {"random_read", RandomRead, kRandomReadIterations},
    {"random_access", RandomAccess, kRandomAccessIterations},
    {"transfer", Transfer, kTransferIterations},
};

}  // namespace
}  // namespace korvo::dos::tool

extern "C" int korvo_dos_main() {
  using namespace korvo::dos::tool;
  static const char kResults[] = "BAREBNCH.TXT";
  StartTimer();
  uint32_t counts[4];
  for (int i = 0; i < 4; ++i) {
    Loop loop;
    uint32_t start = ReadCounts();
    loop.Pause();
    kPhases[i].Run(loop, kPhases[i].Total);
    counts[i] = ReadCounts() - start;
  }
  StopTimer();
  ResultFile out(kResults);
  for (int i = 0; i < 4; ++i) out.Line(kPhases[i].Name, kPhases[i].Total, counts[i]);
  return 0;
}
