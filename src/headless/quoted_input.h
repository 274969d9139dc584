// Words and paths from the command line or a script, echoed back in an error line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rf {

// At most this many characters of an echoed word are shown; a longer one ends in "...".
inline constexpr std::size_t kMaxShownInput = 80;

// `text` made safe to print on one line: control characters and the backslash are escaped (\t,
// \n, \r, \\, else \xNN), and a longer text is cut and ends in "...".
std::string ShownInput(std::string_view text);
// The same between single quotes.
std::string QuotedInput(std::string_view text);

}  // namespace rf
