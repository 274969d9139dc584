// Share links and maze codes.
#include "session/share_link.h"

#include <cstdio>

#ifndef RAILFLOW_WEB_URL
#error "RAILFLOW_WEB_URL: the page's address, set by src/session/CMakeLists.txt"
#endif

namespace rf {
namespace {

// Writes random states as maze codes, reads them back, and builds the page links that carry a code
// or a seed. MazeCode and ParseMazeCode rely on the same layout of five fixed-width words, so they
// must change together. ShareLink chooses between seed and code by the type that maze.start holds.
constexpr size_t kWordDigits = 16;
constexpr size_t kMazeCodeDigits = 5 * kWordDigits;

// Zero padding keeps each word at 16 digits, which lets the reader cut by position: 255 becomes
// 00000000000000ff.
std::string Hex(uint64_t word) {
  char text[kWordDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(word));
  return text;
}

// Each digit shifts the word four bits up, so "1f" goes from 1 to 31. More than 16 digits would
// push the top bits out; the callers pass exactly 16.
std::optional<uint64_t> ParseHexWord(std::string_view digits) {
  uint64_t word = 0;
  for (const char c : digits) {
    int value = -1;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (c >= 'a' && c <= 'f')
      value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    if (value < 0)
      return std::nullopt;
    word = word << 4 | static_cast<uint64_t>(value);
  }
  return word;
}

std::string_view WithoutQuery(std::string_view address) {
  return address.substr(0, address.find_first_of("?#"));
}

}  // namespace

std::string MazeCode(const Random::State& state) {
  std::string code = Hex(state.seed);
  for (const uint64_t word : state.words)
    code += Hex(word);
  return code;
}

std::optional<Random::State> ParseMazeCode(std::string_view code) {
  if (code.size() != kMazeCodeDigits)
    return std::nullopt;
  Random::State state;
  const auto seed = ParseHexWord(code.substr(0, kWordDigits));
  if (!seed)
    return std::nullopt;
  state.seed = *seed;
  bool anyBits = false;
  for (size_t i = 0; i < 4; ++i) {
    // The seed fills the first 16 digits, so word 0 starts at digit 16 and word 3 at 64.
    const auto word = ParseHexWord(code.substr((i + 1) * kWordDigits, kWordDigits));
    if (!word)
      return std::nullopt;
    state.words[i] = *word;
    anyBits = anyBits || *word != 0;
  }
  if (!anyBits)
    return std::nullopt;
  return state;
}

std::string ShareLink(std::string_view pageAddress, const SharedMaze& maze) {
  std::string link(WithoutQuery(pageAddress));
  link += "?rows=" + std::to_string(maze.rows) + "&cols=" + std::to_string(maze.cols);
  if (const auto* seed = std::get_if<uint64_t>(&maze.start))
    link += "&seed=" + std::to_string(*seed);
  else
    link += "&maze=" + MazeCode(std::get<Random::State>(maze.start));
  return link;
}

std::string_view BuiltPageAddress() {
  return RAILFLOW_WEB_URL;
}

}  // namespace rf
