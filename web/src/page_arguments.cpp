// The page's check of the options it took from its address, made before the game starts: the
// command line's own parser, so the page refuses exactly what the game would, for the reason the
// game gives. The page hands the arguments over one at a time, each percent-encoded
// (encodeURIComponent), so that any character, a zero byte too, reaches the parser as it came.
#include "page_arguments.h"

#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "session/options.h"

namespace rf {
namespace {

std::vector<std::string> g_arguments;
std::string g_problem;  // the last answer handed to the page

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return std::nullopt;
}

std::string PercentDecoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = HexDigit(text[i + 1]);
      const auto low = HexDigit(text[i + 2]);
      if (high && low) {
        bytes += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return bytes;
}

}  // namespace

std::string PageOwnAddress() {
  const char* address = emscripten_run_script_string("location.origin + location.pathname");
  return address != nullptr ? address : "";
}

}  // namespace rf

extern "C" {

// Adds one percent-encoded argument to the list the next check reads.
EMSCRIPTEN_KEEPALIVE void railflow_page_argument(const char* encoded) {
  rf::g_arguments.push_back(rf::PercentDecoded(encoded != nullptr ? encoded : ""));
}

// Parses the arguments added since the last check as the command line does and forgets them:
// the one-line refusal ("railflow: --rows: ..."), or an empty text when the game would start.
EMSCRIPTEN_KEEPALIVE const char* railflow_page_arguments_problem() {
  auto parsed = rf::ParseOptions(rf::g_arguments);
  rf::g_arguments.clear();
  const auto* error = std::get_if<rf::OptionError>(&parsed);
  rf::g_problem = error != nullptr ? error->message : "";
  return rf::g_problem.c_str();
}
}
