// User text inside a one-line message (a log line, a refusal): short and printable whatever it
// holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rf {

inline constexpr std::size_t kMaxQuotedLength = 40;

// `text` between two `quote` characters: printable ASCII as it is; the quote, backslash, control
// and non-ASCII bytes as \xNN; more than kMaxQuotedLength bytes cut, with "..." after the quote.
std::string QuotedText(std::string_view text, char quote);

}  // namespace rf
