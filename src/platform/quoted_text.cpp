#include "platform/quoted_text.h"

namespace rf {

std::string QuotedText(std::string_view text, char quote) {
  std::string out(1, quote);
  for (std::size_t i = 0; i < text.size() && i < kMaxQuotedLength; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != static_cast<unsigned char>(quote) && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  out += quote;
  if (text.size() > kMaxQuotedLength)
    out += "...";
  return out;
}

}  // namespace rf
