// The debug log.
#include "platform/log.h"

namespace rf {

void Log::Write(std::string line) {
  ++lineCount_;
  if (sink_)
    sink_(line);
  if (keepLines_)
    lines_.push_back(std::move(line));
}

std::vector<std::string_view> Log::ConsoleLines(size_t most) const {
  std::vector<std::string_view> shown;
  size_t first = consoleStart_;
  if (lines_.size() - first > most)
    first = lines_.size() - most;
  for (size_t i = first; i < lines_.size(); ++i)
    shown.emplace_back(lines_[i]);
  return shown;
}

}  // namespace rf
