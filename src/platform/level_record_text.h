// The level record as a text file, for builds without SQLite (the web page keeps it in the
// folder it mirrors to the browser's storage).
//
// <folder>/levels.txt holds one level event a line, oldest first; lines starting with '#' are
// comments (the file opens with "# railflow level record 1"). Fields are separated by one tab:
//
//   event  seed  rows  cols  chain_length  game_time  wall_time  [reason]
//
// event and reason are text with the backslash, tab, newline and carriage return written as \\,
// \t, \n and \r; the numbers are decimal (game_time exactly, as "%.17g" gives it). A level that
// was not lost has no reason field. A line that does not read this way is skipped and counted.
//
// The file keeps at most kMaxLevelEvents events: when an append takes it kLevelEventSlack lines
// beyond, the oldest are dropped (the slack spares a rewrite of the whole file on every level).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace rf {

inline constexpr const char* kLevelRecordFileName = "levels.txt";
inline constexpr const char* kLevelRecordHeader = "# railflow level record 1\n";
inline constexpr std::size_t kMaxLevelEvents = 10000;
inline constexpr std::size_t kLevelEventSlack = 500;

// One event as its line, newline included.
std::string LevelEventLine(const LevelEventRecord& event);
// The event of one line (without its newline), or none when the line is damaged.
std::optional<LevelEventRecord> ParseLevelEventLine(std::string_view line);

struct ParsedLevelRecord {
  std::vector<LevelEventRecord> events;  // oldest first
  std::size_t damagedLines = 0;          // skipped
};
// Every event of a record file's text; a last line without its newline counts too.
ParsedLevelRecord ParseLevelRecord(std::string_view text);
// The record file in `folder`; an empty record when there is none.
ParsedLevelRecord ReadLevelRecordFile(const std::filesystem::path& folder);

// Appends every event to <folder>/levels.txt, each write closed at once so that the page's copy
// of the folder (made after every frame) holds it. Nothing throws; a file that cannot be written
// drops the event with one log line.
class TextLevelEventSink final : public LevelEventSink {
 public:
  TextLevelEventSink(const std::filesystem::path& folder, LogSink log,
                     std::size_t maxEvents = kMaxLevelEvents, std::size_t slack = kLevelEventSlack);
  void Record(const LevelEventRecord& event) override;
  // Leaves the file with its header only: an empty file rather than none, since the page copies
  // the files it finds and keeps the last copy of one removed.
  void Clear() override;

 private:
  bool Append(const std::string& text);
  void KeepNewest();
  void Log(const std::string& line);

  std::filesystem::path file_;
  LogSink log_;
  std::size_t maxEvents_;
  std::size_t slack_;
  std::size_t lines_ = 0;  // event lines in the file as this sink last knew it
  bool dropWarned_ = false;
};

}  // namespace rf
