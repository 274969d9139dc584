/*
 * Turns settings into text and back, picks the data folder and offers a store that lives in
 * memory. Parsing goes line by line: valid entries go into a sorted map and anything else becomes
 * a line in a problem list, so a damaged file still yields what can be read. Only a header naming
 * a later format version makes the parser give up the whole text. The parser and the memory store
 * apply the same key check, which is what lets an entry be split at its first '='.
 */
#include "platform/settings_store.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/quoted_text.h"

namespace rf {

// ParseValue leaves the range check to from_chars on an int, so the 32-bit limit of the format
// holds only while int has that size.
static_assert(sizeof(int) == 4, "settings values are 32-bit");

namespace {

constexpr std::string_view kHeaderStart = "railflow-settings ";
constexpr std::size_t kMaxListedProblems = 20;

// A name, or the name followed by '.' and anything (the numbered copies).
bool IsNameOrNumberedCopy(std::string_view name, std::string_view base) {
  // The '.' after the base is required: "settings.txt.bad.2" matches, "settings.txt.badge" does
  // not.
  return name == base || (name.starts_with(base) && name.substr(base.size()).starts_with('.'));
}

// Damaged files can hold anything; keep log lines short and printable.
std::string Quoted(std::string_view text) {
  return QuotedText(text, '"');
}

std::optional<int> ParseValue(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or '+', and 2147483648 fails as out of range. Stopping
  // early, as on "12x", leaves ptr short of the end and is refused too.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Format

bool IsValidSettingsKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxSettingsKeyLength)
    return false;
  return std::all_of(key.begin(), key.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    // The range shuts out spaces and line ends, and '=' is shut out because it ends the key on its
    // line.
    return c >= 0x21 && c <= 0x7E && c != '=';
  });
}

bool IsSettingsStoreFileName(std::string_view name) {
  // The database's companions are its name with a suffix; a damaged copy has its own.
  for (const std::string_view companion : {"", "-wal", "-shm", "-journal"}) {
    // The empty suffix matches every name, so the bare name is tried first.
    // "railflow.db.bad.2-wal" passes on the second turn, once "-wal" is stripped.
    if (name.ends_with(companion)) {
      const std::string_view base = name.substr(0, name.size() - companion.size());
      if (base == "railflow.db" || IsNameOrNumberedCopy(base, "railflow.db.bad"))
        return true;
    }
  }
  return name == "settings.txt" || name == "settings.txt.tmp" || name == "settings.lock" ||
         IsNameOrNumberedCopy(name, "settings.txt.bad");
}

std::optional<SettingsMap> ParseSettings(std::string_view text,
                                         std::vector<std::string>* problems) {
  std::size_t problemCount = 0;
  auto problem = [&](std::string line) {
    if (problems != nullptr && problemCount < kMaxListedProblems)
      problems->push_back(line);
    // Counted even when not listed, so that finish can tell how many were left out: 25 problems
    // give 20 lines and "5 more problems not listed".
    ++problemCount;
  };
  auto finish = [&](std::optional<SettingsMap> result) {
    if (problems != nullptr && problemCount > kMaxListedProblems) {
      problems->push_back(std::to_string(problemCount - kMaxListedProblems) +
                          " more problems not listed");
    }
    return result;
  };

  SettingsMap values;
  if (text.empty()) {
    problem("the file is empty");
    return finish(values);
  }
  if (text.size() > kMaxSettingsFileBytes) {
    problem("the file is larger than " + std::to_string(kMaxSettingsFileBytes) +
            " bytes; only that much is read");
    // The cut may fall inside a line, which then has no line end and is dropped below as cut off.
    text = text.substr(0, kMaxSettingsFileBytes);
  }

  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const auto at = [lineNumber] { return "line " + std::to_string(lineNumber) + ": "; };
    const std::size_t newline = text.find('\n');
    // A last line without its end may have lost digits: "Coins=12" could be the start of
    // "Coins=120", so it is not used.
    if (newline == std::string_view::npos) {
      problem(at() + "cut off (no line end), ignored: " + Quoted(text));
      break;
    }
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);

    if (lineNumber == 1) {
      if (line == kSettingsHeader)
        continue;
      if (line.substr(0, kHeaderStart.size()) == kHeaderStart) {
        const std::string_view version = line.substr(kHeaderStart.size());
        const auto number = ParseValue(version);
        // Only a plain number above 1 counts as another version. "railflow-settings 02" or
        // "railflow-settings 1x" is a damaged header, and reading goes on.
        if (number && *number > 1 && version.front() != '0') {
          problem(at() + "format version " + std::string(version) +
                  " is not one this game reads; nothing in the file is used");
          return finish(std::nullopt);
        }
      }
      problem(at() + "missing or damaged header " + Quoted(line));
      // The header may be lost while the first entry is fine: fall through and try it.
    }

    const std::size_t eq = line.find('=');
    const std::string_view key = line.substr(0, eq);
    if (eq == std::string_view::npos || !IsValidSettingsKey(key)) {
      // The first line was already reported as a bad header, so it is not reported twice.
      if (lineNumber != 1)
        problem(at() + "not a key=value line: " + Quoted(line));
      continue;
    }
    const auto value = ParseValue(line.substr(eq + 1));
    if (!value) {
      problem(at() + "the value of " + std::string(key) +
              " is not a 32-bit integer: " + Quoted(line.substr(eq + 1)));
      continue;
    }
    // Only a valid later value replaces an earlier one: "Coins=5" followed by "Coins=x" keeps 5,
    // because the bad line never gets here.
    const auto [it, inserted] = values.insert_or_assign(std::string(key), *value);
    if (!inserted)
      problem(at() + std::string(key) + " appears again; the later value is kept");
  }
  return finish(values);
}

std::string SerializeSettings(const SettingsMap& values) {
  std::string text(kSettingsHeader);
  text += '\n';
  // The map is ordered by key, which gives the sorted lines the format asks for. An empty map
  // gives the header alone.
  for (const auto& [key, value] : values) {
    text += key;
    text += '=';
    text += std::to_string(value);
    text += '\n';
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Data folder

std::filesystem::path DataFolderFrom(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    return std::filesystem::path(xdgDataHome) / "railflow";
  }
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "railflow";
  }
  return std::filesystem::path(".") / "railflow-data";
}

std::filesystem::path DefaultDataFolder() {
  try {
    return DataFolderFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  } catch (...) {
    // An empty path stands for a failure while building the path, as this must not throw.
    return {};
  }
}

// ---------------------------------------------------------------------------------------------
// Memory store

MemorySettingsStore::MemorySettingsStore(LogSink log) : log_(std::move(log)) {}

bool MemorySettingsStore::HasKey(const std::string& key) const {
  return values_.count(key) > 0;
}

int MemorySettingsStore::GetInt(const std::string& key, int defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void MemorySettingsStore::SetInt(const std::string& key, int value) {
  try {
    if (!IsValidSettingsKey(key)) {
      // Calling an empty std::function would throw, so the sink is tested first.
      if (log_)
        log_("settings: refusing key " + Quoted(key) + ": a settings file cannot hold it");
      return;
    }
    values_[key] = value;
  } catch (...) {
  }
}

std::vector<std::pair<std::string, int>> MemorySettingsStore::All() const {
  try {
    return {values_.begin(), values_.end()};
  } catch (...) {
    return {};
  }
}

}  // namespace rf
