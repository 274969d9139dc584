// The level record as a text file: one escaped, tab-separated line per event.
#include "platform/level_record_text.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace rf {

namespace {

// Turns level events into text lines and back, and keeps them in a bounded file. A field is
// escaped before it is joined and split off before it is unescaped, so a raw tab or newline is
// always structure and never content. Reading refuses a bad line whole and goes on with the next.
// The sink counts the event lines it believes the file holds; each successful append raises the
// count, and passing the limit plus the slack triggers a rewrite with the newest lines.
constexpr char kSeparator = '\t';
// The event name and six numbers; a reason, when there is one, makes an eighth field.
constexpr std::size_t kFieldsWithoutReason = 7;

// A character that would break a line or a field, and the letter written after a backslash.
struct Escape {
  char plain;
  char letter;
};
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}};

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [c](const Escape& e) { return e.plain == c; });
    if (escape == std::end(kEscapes))
      out += c;
    else
      out.append({'\\', escape->letter});
  }
  return out;
}

// Undoes Escaped in one pass from the left, so an escaped backslash followed by the letter n stays
// those two characters and does not become a newline.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash that ends the text has no letter to name its character, so the field is refused.
    if (++i == text.size())
      return std::nullopt;
    const char letter = text[i];
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [letter](const Escape& e) { return e.letter == letter; });
    if (escape == std::end(kEscapes))
      return std::nullopt;
    out += escape->plain;
  }
  return out;
}

// Splits at every tab and keeps empty fields: n tabs give n + 1 fields, and an empty line gives
// one. The views point into the caller's text.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kSeparator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      return fields;
    start = end + 1;
  }
}

// The number must fill the whole field: "12x" stops early and fails, as do an empty field, a
// leading space or plus sign, and a value too large for the type.
template <typename Integer>
bool ReadInteger(std::string_view text, Integer& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

bool ReadSeconds(std::string_view text, double& value) {
  // strtod alone would also accept leading spaces, hexadecimal, "inf" and "nan"; the character
  // check keeps those out.
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string_view::npos)
    return false;
  // strtod needs a terminating zero, which a view into the line does not have.
  const std::string copy(text);
  char* stop = nullptr;
  value = std::strtod(copy.c_str(), &stop);
  // "1e999" passes the character check but overflows to infinity, so finiteness is tested too.
  return stop == copy.c_str() + copy.size() && std::isfinite(value);
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadWholeFile(const std::filesystem::path& file) {
  std::string text;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      text.append(buffer, got);
    std::fclose(in);
  }
  return text;
}

bool IsComment(std::string_view line) {
  return !line.empty() && line.front() == '#';
}

// The lines of `text`, a last one without its newline included, comments and blank lines left
// out.
std::vector<std::string_view> EventLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty() && !IsComment(line))
      lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr)
    return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Closing flushes buffered bytes and can itself fail. It comes first in the expression so that
  // the file is closed even after a short write.
  return std::fclose(out) == 0 && written;
}

}  // namespace

std::string LevelEventLine(const LevelEventRecord& event) {
  // Wide enough for the longest values: 20 digits of seed, three ints of 11, 24 for the time, 20
  // for the wall time and 5 tabs make 102 characters.
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%" PRIu64 "\t%d\t%d\t%d\t%.17g\t%" PRId64, event.seed,
                event.rows, event.cols, event.chainLength, event.gameTime, event.wallTime);
  std::string line = Escaped(event.event) + kSeparator + numbers;
  // An empty reason still writes its tab, so it reads back as an empty string and not as no
  // reason.
  if (event.reason)
    line += kSeparator + Escaped(*event.reason);
  return line + '\n';
}

std::optional<LevelEventRecord> ParseLevelEventLine(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != kFieldsWithoutReason && fields.size() != kFieldsWithoutReason + 1)
    return std::nullopt;
  LevelEventRecord event;
  std::optional<std::string> name = Unescaped(fields[0]);
  if (!name || name->empty() || !ReadInteger(fields[1], event.seed) ||
      !ReadInteger(fields[2], event.rows) || !ReadInteger(fields[3], event.cols) ||
      !ReadInteger(fields[4], event.chainLength) || !ReadSeconds(fields[5], event.gameTime) ||
      !ReadInteger(fields[6], event.wallTime)) {
    return std::nullopt;
  }
  event.event = std::move(*name);
  if (fields.size() > kFieldsWithoutReason) {
    // A reason that fails to unescape would look like a level without one, so the whole line is
    // refused instead.
    event.reason = Unescaped(fields[kFieldsWithoutReason]);
    if (!event.reason)
      return std::nullopt;
  }
  return event;
}

ParsedLevelRecord ParseLevelRecord(std::string_view text) {
  ParsedLevelRecord record;
  for (const std::string_view line : EventLines(text)) {
    if (auto event = ParseLevelEventLine(line))
      record.events.push_back(std::move(*event));
    else
      ++record.damagedLines;
  }
  return record;
}

ParsedLevelRecord ReadLevelRecordFile(const std::filesystem::path& folder) {
  return ParseLevelRecord(ReadWholeFile(folder / kLevelRecordFileName));
}

TextLevelEventSink::TextLevelEventSink(const std::filesystem::path& folder, LogSink log,
                                       std::size_t maxEvents, std::size_t slack)
    : file_(folder / kLevelRecordFileName),
      log_(std::move(log)),
      maxEvents_(maxEvents),
      slack_(slack) {
  const std::string text = ReadWholeFile(file_);
  // Damaged lines count as well, since they take up room in the file until they are trimmed.
  lines_ = EventLines(text).size();
  if (const std::size_t damaged = ParseLevelRecord(text).damagedLines; damaged > 0)
    Log("settings: the level record skips " + std::to_string(damaged) + " damaged lines");
}

void TextLevelEventSink::Record(const LevelEventRecord& event) {
  if (!Append(LevelEventLine(event))) {
    // The flag is never reset, so a sink warns once in its life even if writing recovers and fails
    // again.
    if (!dropWarned_)
      Log("settings: cannot write the level record: events are dropped");
    dropWarned_ = true;
    return;
  }
  // With the defaults the line that makes 10501 triggers the rewrite, which leaves 10000. If the
  // rewrite fails the count stays high, and the next event tries again.
  if (++lines_ > maxEvents_ + slack_)
    KeepNewest();
}

void TextLevelEventSink::Clear() {
  if (!WriteFile(file_, kLevelRecordHeader))
    Log("settings: cannot clear the level record");
  lines_ = 0;
}

bool TextLevelEventSink::Append(const std::string& text) {
  std::FILE* out = std::fopen(file_.c_str(), "ab");
  if (out == nullptr)
    return false;
  // Where an append stream starts before its first write depends on the C library, so seek to the
  // end before asking whether the file is empty and needs its header.
  std::fseek(out, 0, SEEK_END);
  const bool fresh = std::ftell(out) == 0;
  const std::string written = fresh ? kLevelRecordHeader + text : text;
  const bool complete = std::fwrite(written.data(), 1, written.size(), out) == written.size();
  return std::fclose(out) == 0 && complete;
}

// Rewrites the file with its newest maxEvents_ lines (another tab may have put a longer file in
// place meanwhile, so the count is taken from the file).
void TextLevelEventSink::KeepNewest() {
  const std::string text = ReadWholeFile(file_);
  const std::vector<std::string_view> lines = EventLines(text);
  const std::size_t dropped = lines.size() > maxEvents_ ? lines.size() - maxEvents_ : 0;
  std::string kept = kLevelRecordHeader;
  for (std::size_t i = dropped; i < lines.size(); ++i)
    kept.append(lines[i]).append("\n");
  // The new text goes to a neighbouring file that is then renamed over the record, so a failed
  // write leaves the old record whole.
  std::filesystem::path fresh = file_;
  fresh += ".tmp";
  std::error_code ec;
  if (WriteFile(fresh, kept))
    std::filesystem::rename(fresh, file_, ec);
  else
    ec = std::make_error_code(std::errc::io_error);
  if (ec) {
    Log("settings: cannot shorten the level record");
    return;
  }
  lines_ = lines.size() - dropped;
}

void TextLevelEventSink::Log(const std::string& line) {
  if (log_)
    log_(line);
}

}  // namespace rf
