// Echoing input in error lines.
#include "headless/quoted_input.h"

namespace rf {
namespace {

std::string Escaped(unsigned char c) {
  switch (c) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole.
  if (c >= 0x20 && c != 0x7F)
    return std::string(1, static_cast<char>(c));
  static constexpr char kHex[] = "0123456789abcdef";
  // One hex digit for each half of the byte: 0x1B becomes \x1b.
  return std::string{'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
}

// A cut never splits the bytes of one UTF-8 character.
bool StartsCharacter(unsigned char c) {
  return (c & 0xC0) != 0x80;
}

}  // namespace

std::string ShownInput(std::string_view text) {
  std::string out;
  std::size_t shown = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Only a character's first byte counts, so the cut falls at the start of the 81st character;
    // exactly 80 are shown whole. An escaped character counts once.
    if (StartsCharacter(c) && shown++ == kMaxShownInput)
      return out + "...";
    out += Escaped(c);
  }
  return out;
}

std::string QuotedInput(std::string_view text) {
  return "'" + ShownInput(text) + "'";
}

}  // namespace rf
