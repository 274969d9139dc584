// User text inside a one-line message (an error line, a log line): short and printable whatever
// it holds, so a typed word, a path or a damaged file cannot break the line or drive the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rf {

// At most this many bytes of the text are shown; a longer one ends in "...".
inline constexpr std::size_t kMaxShownText = 80;

// Printable ASCII as it is; the backslash, tab, newline and carriage return as \\, \t, \n and
// \r; other control bytes, DEL and every non-ASCII byte as \xNN (so no bidirectional or
// terminal control sequence gets through); cut after kMaxShownText bytes with "...".
std::string ShownText(std::string_view text);
// The same between two `quote` characters (a cut text ends in "..." inside them), the quote
// itself shown as \xNN.
std::string QuotedText(std::string_view text, char quote = '\'');

}  // namespace rf
