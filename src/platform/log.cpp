// The debug log.
#include "platform/log.h"

#include <algorithm>

namespace rf {

// Hands each line whole to the sink, then stores a shortened copy in a ring whose slots are chosen
// by a line count that never goes back, which is also how the console finds its newest lines.
void Log::Write(std::string line) {
  if (sink_)
    sink_(line);
  if (line.size() > kConsoleLineBytes) {
    line.resize(kConsoleLineBytes);
    line.shrink_to_fit();
  }
  const size_t slot = lineCount_ % kConsoleCapacity;
  if (slot < recent_.size()) {
    recent_[slot] = std::move(line);
  } else {
    recent_.push_back(std::move(line));
  }
  ++lineCount_;
}

std::vector<std::string_view> Log::ConsoleLines(size_t most) const {
  const size_t kept = std::min(lineCount_, kConsoleCapacity);
  // After 100 lines the ring holds 36 to 99, so 36 is the earliest start unless a later clear
  // moved it.
  size_t first = std::max(consoleStart_, lineCount_ - kept);
  if (lineCount_ - first > most)
    first = lineCount_ - most;
  std::vector<std::string_view> shown;
  for (size_t n = first; n < lineCount_; ++n)
    shown.emplace_back(recent_[n % kConsoleCapacity]);
  return shown;
}

size_t Log::keptBytes() const {
  size_t bytes = 0;
  for (const std::string& line : recent_)
    bytes += line.capacity();
  return bytes;
}

}  // namespace rf
