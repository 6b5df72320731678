/*
 * Writes the test's figures as text with integer arithmetic alone. Most figures are first rounded
 * to the last decimal shown and then split by AppendFixed, so that a carry reaches the whole part:
 * 99999 microseconds become 10000 hundredths and print as "100.00 ms".
 */
#include "drive/record/format.h"

#include "drive/record/rounding.h"
#include "drive/record/zones.h"

namespace korvo::drive {

void AppendFixed(Text& text, uint64_t value, uint8_t decimals) {
  uint64_t scale = 1;
  for (uint8_t i = 0; i < decimals; ++i) scale *= 10;
  text.AppendSigned(static_cast<int64_t>(value / scale));
  if (decimals == 0) return;
  text.AppendChar('.');
  uint64_t rest = value % scale;
  // Puts back the zeros that the fraction loses as a number: (1205, 2) leaves a rest of 5, below
  // 10, so one zero goes first and "12.05" comes out. Stopping at s = 1 leaves a rest of 0 its own
  // digit.
  for (uint64_t s = scale / 10; s > 1 && rest < s; s /= 10) text.AppendChar('0');
  text.AppendSigned(static_cast<int64_t>(rest));
}

void AppendMilliseconds(Text& text, uint64_t microseconds) {
  AppendFixed(text, DivideRounded(microseconds, 10), 2);
  text.Append(" ms");
}

void AppendTimes(Text& text, uint32_t hundredths) {
  AppendFixed(text, DivideRounded(hundredths, 10), 1);
  text.AppendChar('x');
}

void AppendMebibytes(Text& text, uint64_t sectors) {
  AppendFixed(text, DivideRounded(sectors * kSectorBytes * 10, 1024 * 1024), 1);
  text.Append(" MiB");
}

void AppendDuration(Text& text, uint64_t seconds) {
  if (seconds >= 3600) {
    text.AppendNumber(static_cast<uint32_t>(seconds / 3600)).AppendChar(':');
    text.AppendTwoDigits(static_cast<uint16_t>(seconds / 60 % 60));
  } else {
    text.AppendNumber(static_cast<uint32_t>(seconds / 60));
  }
  text.AppendChar(':').AppendTwoDigits(static_cast<uint16_t>(seconds % 60));
}

void AppendSeconds(Text& text, uint64_t microseconds) {
  AppendFixed(text, DivideRounded(microseconds, 100000), 1);
  text.Append(" s");
}

}  // namespace korvo::drive
