// Reading a number from a command-line word or a script word: the whole word, nothing else.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace rf {

// The number the whole of `text` spells, or nothing (empty, a leading '+', trailing characters,
// out of the type's range).
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  if (text.empty() || text.front() == '+')
    return std::nullopt;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

}  // namespace rf
