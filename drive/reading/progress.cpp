#include "drive/reading/progress.h"

#include "drive/record/format.h"

namespace korvo::drive {

namespace {

constexpr uint64_t kSecond = 1000000;

uint8_t Percent(uint64_t done, uint64_t total) {
  if (total == 0 || done >= total) return 100;
  return static_cast<uint8_t>(done * 100 / total);
}

}  // namespace

void ShowDriveLine(StatusConsole& screen, const Text& device, const Text& words, uint8_t colour, uint16_t most) {
  Text line = device;
  line.Append(": ").Append(words);
  if (line.Length() > most) line.Cut(most);
  ShowDone(screen, line, colour);
}

PhaseLine::PhaseLine(StatusConsole& screen, DrivePort& port, const Text& device, const char* phase, uint64_t total,
                     bool rewrites, bool long_phase)
    : screen_(screen), port_(port), total_(total), rewrites_(rewrites), long_(long_phase) {
  label_ = device;
  label_.Append(": ").Append(phase).AppendChar(' ');
  start_ = port_.Microseconds();
  ShowStep(screen_, Message(0, 0), colour::kLightGrey);
}

Text PhaseLine::Message(uint8_t percent, uint64_t done) const {
  Text t = label_;
  t.AppendNumber(percent).AppendChar('%');
  if (!long_ || percent == 100) return t;
  uint64_t elapsed = port_.Microseconds() - start_;
  // The time left at the pace so far, once there is a pace to go by.
  if (done != 0 && (elapsed >= kSecond || done * 100 >= total_)) {
    uint64_t left = elapsed / done * (total_ - done) + elapsed % done * (total_ - done) / done;
    t.Append(", ");
    AppendDuration(t, (left + kSecond - 1) / kSecond);
    t.Append(" left");
  }
  t.Append(", ").AppendNumber(unreadable_).Append(" unreadable");
  if (t.Length() > kStatusColumns) t.Cut(kStatusColumns);
  return t;
}

void PhaseLine::Draw(uint8_t percent, uint64_t done) {
  Text message = Message(percent, done);
  uint16_t length = message.Length();
  if (!open_) {
    ShowStep(screen_, message, ProgressColour(percent));
    open_ = true;
    drawn_length_ = length;
    drawn_at_ = port_.Microseconds();
    return;
  }
  // A shorter line covers what the last one left beyond its end.
  while (message.Length() < drawn_length_) message.AppendChar(' ');
  ShowProgress(screen_, message, ProgressColour(percent));
  drawn_length_ = length;
  drawn_at_ = port_.Microseconds();
}

void PhaseLine::Advance(uint64_t done, uint32_t unreadable) {
  uint8_t percent = Percent(done, total_);
  bool counts = unreadable != unreadable_;
  unreadable_ = unreadable;
  if (!rewrites_ && long_ && percent / 10 > shown_ / 10 && percent < 100) {
    // Plain output: the tenth's line ends; the next opens when there is more to say, so that
    // a phase that stops here does not end on the same line again.
    shown_ = percent;
    Draw(percent, done);
    EndStep(screen_);
    open_ = false;
    return;
  }
  bool stale = rewrites_ && long_ && port_.Microseconds() - drawn_at_ >= kSecond;
  if (percent == shown_ && !stale && !(counts && rewrites_)) return;
  shown_ = percent;
  Draw(percent, done);
}

void PhaseLine::End() {
  if (open_) EndStep(screen_);
  open_ = false;
}

}  // namespace korvo::drive
