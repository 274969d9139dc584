// Showing user text safely in a one-line message.
#include "platform/quoted_text.h"

namespace rf {
namespace {

// Bytes are escaped one at a time, each becoming one, two or four characters. ShownText and
// QuotedText share the loop in Shown, then compare the full input size with the limit to decide on
// the "...".
void AppendShown(std::string& out, unsigned char c, char quote) {
  switch (c) {
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F && c != static_cast<unsigned char>(quote)) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

std::string Shown(std::string_view text, char quote) {
  std::string out;
  // The limit counts input bytes, so 80 control bytes can grow to 320 characters.
  for (std::size_t i = 0; i < text.size() && i < kMaxShownText; ++i)
    AppendShown(out, static_cast<unsigned char>(text[i]), quote);
  return out;
}

}  // namespace

std::string ShownText(std::string_view text) {
  // A NUL quote exempts no printable character, as NUL is hex-escaped anyway.
  std::string out = Shown(text, '\0');
  if (text.size() > kMaxShownText)
    out += "...";
  return out;
}

std::string QuotedText(std::string_view text, char quote) {
  std::string out = quote + Shown(text, quote);
  if (text.size() > kMaxShownText)
    out += "...";
  return out + quote;
}

}  // namespace rf
