/*
 * Finds the last part of the path and its extension's dot, then joins the base, cut where a limit
 * asks for it, the number and the extension.
 */
#include "platform/document_name.h"

namespace korvo {

Text NumberedName(const char* path, uint16_t n, uint8_t base_most) {
  uint16_t length = 0;
  uint16_t part = 0;
  while (path[length] != '\0') {
    char c = path[length++];
    if (c == '/' || c == '\\' || c == ':') part = length;
  }
  // The extension's dot: the last of the part, unless it begins the part (".profile").
  uint16_t dot = length;
  for (uint16_t i = length; i > part + 1; --i) {
    if (path[i - 1] == '.') {
      dot = static_cast<uint16_t>(i - 1);
      break;
    }
  }
  Text number("-");
  number.AppendNumber(n);
  uint16_t base_end = dot;
  // KDRIVEAB with -123 and a limit of 8 keeps 4 characters: KDRI-123.
  if (base_most != 0 && dot - part + number.Length() > base_most) {
    uint16_t keep = base_most > number.Length() ? static_cast<uint16_t>(base_most - number.Length()) : 0;
    base_end = static_cast<uint16_t>(part + keep);
  }
  Text t;
  t.Append(path, base_end);
  t.Append(number);
  // Without an extension, dot equals length and this appends nothing.
  t.Append(path + dot, static_cast<uint16_t>(length - dot));
  return t;
}

}  // namespace korvo
