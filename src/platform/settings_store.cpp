#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/quoted_text.h"

namespace rf {

static_assert(sizeof(int) == 4, "settings values are 32-bit");

namespace {

constexpr const char* kFileName = "settings.txt";
constexpr const char* kTempName = "settings.txt.tmp";
constexpr const char* kLockName = "settings.lock";
constexpr const char* kBackupName = "settings.txt.bad";
constexpr std::string_view kHeaderStart = "railflow-settings ";
constexpr std::size_t kMaxListedProblems = 20;
constexpr int kMaxBackups = 1000;
constexpr auto kLockWait = std::chrono::seconds(1);

std::string ErrnoText(int err) {
  return std::error_code(err, std::generic_category()).message();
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
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

class Fd {  // closes on scope exit
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() { reset(); }
  void reset(int fd = -1) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool CloseChecked(Fd& fd) {
  return ::close(fd.release()) == 0;
}

bool CopyFile(const std::filesystem::path& from, int toFd) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0)
      return ::fsync(toFd) == 0;
    if (!WriteAll(toFd, std::string_view(buffer, static_cast<std::size_t>(n))))
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Format

bool IsValidSettingsKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxSettingsKeyLength)
    return false;
  return std::all_of(key.begin(), key.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x21 && c <= 0x7E && c != '=';
  });
}

bool IsSettingsStoreFileName(std::string_view name) {
  const std::string_view backup = kBackupName;
  return name == kFileName || name == kTempName || name == kLockName || name == backup ||
         (name.starts_with(backup) && name.substr(backup.size()).starts_with('.'));
}

std::optional<SettingsMap> ParseSettings(std::string_view text,
                                         std::vector<std::string>* problems) {
  std::size_t problemCount = 0;
  auto problem = [&](std::string line) {
    if (problems != nullptr && problemCount < kMaxListedProblems)
      problems->push_back(line);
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
    text = text.substr(0, kMaxSettingsFileBytes);
  }

  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const auto at = [lineNumber] { return "line " + std::to_string(lineNumber) + ": "; };
    const std::size_t newline = text.find('\n');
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
    const auto [it, inserted] = values.insert_or_assign(std::string(key), *value);
    if (!inserted)
      problem(at() + std::string(key) + " appears again; the later value is kept");
  }
  return finish(values);
}

std::string SerializeSettings(const SettingsMap& values) {
  std::string text(kSettingsHeader);
  text += '\n';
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

// ---------------------------------------------------------------------------------------------
// File store

struct FileSettingsStore::DiskFile {
  enum class Status { Missing, Read, Unreadable } status = Status::Missing;
  FileIdentity id;
  bool damaged = false;  // non-empty and not clean: to be copied before it is replaced
};

namespace {

struct RawFile {
  Fd fd;
  bool exists = false;
  bool regular = false;  // a regular file; anything else is never read
  int error = 0;         // errno when it exists but cannot be read
  std::string text;
  struct stat info {};
};

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode))
    return "a folder";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "not a regular file";
}

// Reads at most one byte past the size limit, so the reader can tell the file is too large.
// Nothing but a regular file is opened: opening a FIFO waits for a writer, and a device may act
// on being opened. O_NONBLOCK covers a file swapped for one of those between the two looks.
RawFile ReadRaw(const std::filesystem::path& file) {
  RawFile raw;
  if (::stat(file.c_str(), &raw.info) != 0) {
    raw.exists = errno != ENOENT;
    raw.error = errno;
    return raw;
  }
  raw.exists = true;
  if (!S_ISREG(raw.info.st_mode))
    return raw;
  Fd& fd = raw.fd;
  fd.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    raw.exists = errno != ENOENT;
    raw.error = errno;
    return raw;
  }
  if (::fstat(fd.get(), &raw.info) != 0) {
    raw.error = errno;
    return raw;
  }
  if (!S_ISREG(raw.info.st_mode))
    return raw;
  raw.regular = true;
  raw.text.resize(kMaxSettingsFileBytes + 1);
  std::size_t got = 0;
  while (got < raw.text.size()) {
    const ssize_t n = ::read(fd.get(), raw.text.data() + got, raw.text.size() - got);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      raw.error = errno;
      return raw;
    }
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  raw.text.resize(got);
  return raw;
}

}  // namespace

FileSettingsStore::FileSettingsStore(std::filesystem::path folder, LogSink log, LogSink warn)
    : folder_(std::move(folder)), log_(std::move(log)), warn_(std::move(warn)) {
  try {
    file_ = folder_ / kFileName;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
      Warn("settings: cannot create folder " + folder_.string() + ": " + ec.message() +
           "; settings are kept in memory until it can be");
    }
    DiskFile disk;
    ReadDisk(disk);
    seen_ = disk_;
  } catch (...) {
  }
}

FileSettingsStore::FileIdentity FileSettingsStore::IdentityOf(const struct stat& info) {
  FileIdentity id;
  id.exists = true;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.size = info.st_size;
  id.mtimeNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  id.ctimeNs = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
  return id;
}

void FileSettingsStore::HoldFile(int fd, const FileIdentity& id) const {
  if (heldFd_ >= 0)
    ::close(heldFd_);
  heldFd_ = fd;
  fileId_ = id;
}

FileSettingsStore::~FileSettingsStore() {
  if (heldFd_ >= 0)
    ::close(heldFd_);
}

// Makes the folder's entries (a rename, a new link) durable. Runs after the change is made, so a
// failure only weakens durability: it is reported once, and the save still counts as done.
void FileSettingsStore::SyncFolder() {
  Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a folder; nothing can be done about that.
  if (dir.get() >= 0 && (::fsync(dir.get()) == 0 || errno == EINVAL || errno == ENOTSUP))
    return;
  if (!syncWarned_) {
    Log("settings: cannot sync folder " + folder_.string() + ": " + ErrnoText(errno) +
        "; the last save may not survive a power cut");
    syncWarned_ = true;
  }
}

void FileSettingsStore::Log(const std::string& line) const {
  if (!log_)
    return;
  try {
    log_(line);
  } catch (...) {
  }
}

void FileSettingsStore::Warn(const std::string& line) const {
  Log(line);
  if (playerWarned_ || !warn_)
    return;
  playerWarned_ = true;
  try {
    warn_(line);
  } catch (...) {
  }
}

bool FileSettingsStore::ReadDisk(DiskFile& out) const {
  RawFile raw = ReadRaw(file_);
  out = DiskFile{};
  if (!raw.exists) {
    fileId_ = out.id;
    return true;
  }
  out.id = IdentityOf(raw.info);
  const bool firstLook = !(out.id == loggedId_);
  loggedId_ = out.id;
  if (raw.error != 0 || !raw.regular) {
    out.status = DiskFile::Status::Unreadable;
    // Looked at again only when it changes.
    fileId_ = out.id;
    if (firstLook && raw.error != 0) {
      Warn("settings: cannot read " + file_.string() + ": " + ErrnoText(raw.error) +
           "; settings are kept in memory");
    } else if (firstLook) {
      Warn("settings: " + file_.string() + " is " + KindOf(raw.info.st_mode) +
           ", not a settings file: it is left alone and settings are kept in memory");
    }
    return false;
  }
  out.status = DiskFile::Status::Read;
  HoldFile(raw.fd.release(), out.id);

  std::vector<std::string> problems;
  const std::optional<SettingsMap> parsed = ParseSettings(raw.text, &problems);
  out.damaged = !raw.text.empty() && !problems.empty();
  if (firstLook) {
    for (const std::string& p : problems)
      Log("settings: " + file_.string() + ": " + p);
    if (out.damaged && !(out.id == backedUpId_)) {
      Log("settings: " + file_.string() + " is kept as a " + kBackupName +
          " copy before it is next saved");
    }
  }
  if (parsed) {
    for (const auto& [key, value] : *parsed)
      disk_[key] = value;
  }
  return true;
}

void FileSettingsStore::RefreshIfChanged() const {
  struct stat info {};
  const FileIdentity now = ::stat(file_.c_str(), &info) == 0 ? IdentityOf(info) : FileIdentity{};
  // A vanished file changes nothing we know; it is written again on the next save.
  if (!now.exists || now == fileId_)
    return;
  DiskFile disk;
  ReadDisk(disk);
}

std::optional<int> FileSettingsStore::View(const std::string& key) const {
  const auto known = disk_.find(key);
  const auto pending = pending_.find(key);
  if (pending == pending_.end()) {
    if (known == disk_.end())
      return std::nullopt;
    return known->second;
  }
  const Pending& p = pending->second;
  if (p.policy == MergePolicy::Counter && known != disk_.end()) {
    return ClampToInt(known->second + p.delta);
  }
  return p.value;
}

bool FileSettingsStore::HasKey(const std::string& key) const {
  try {
    RefreshIfChanged();
    return View(key).has_value();
  } catch (...) {
    return false;
  }
}

int FileSettingsStore::GetInt(const std::string& key, int defaultValue) const {
  try {
    RefreshIfChanged();
    const int value = View(key).value_or(defaultValue);
    if (IsValidSettingsKey(key))
      seen_[key] = value;
    return value;
  } catch (...) {
    return defaultValue;
  }
}

std::vector<std::pair<std::string, int>> FileSettingsStore::All() const {
  try {
    RefreshIfChanged();
    SettingsMap all;
    for (const auto& [key, value] : disk_)
      all[key] = value;
    for (const auto& [key, pending] : pending_)
      all[key] = pending.value;
    for (auto& [key, value] : all) {
      value = View(key).value_or(0);
      seen_[key] = value;
    }
    return {all.begin(), all.end()};
  } catch (...) {
    return {};
  }
}

void FileSettingsStore::SetMergePolicy(const std::string& key, MergePolicy policy) {
  try {
    policies_[key] = policy;
  } catch (...) {
  }
}

void FileSettingsStore::SetInt(const std::string& key, int value) {
  try {
    if (!IsValidSettingsKey(key)) {
      Log("settings: refusing key " + Quoted(key) + ": a settings file cannot hold it");
      return;
    }
    const auto policy = policies_.find(key);
    const bool counter = policy != policies_.end() && policy->second == MergePolicy::Counter;
    const auto seen = seen_.find(key);
    const std::int64_t base = seen == seen_.end() ? 0 : seen->second;

    const bool isNew = pending_.count(key) == 0;
    Pending& p = pending_[key];
    if (counter && (isNew || p.policy == MergePolicy::Counter)) {
      p.policy = MergePolicy::Counter;
      // Bounded far beyond any int sum, so it can never overflow.
      p.delta = std::clamp<std::int64_t>(p.delta + value - base, -(1LL << 40), 1LL << 40);
    } else {
      p.policy = MergePolicy::LastWriterWins;  // a pending overwrite stays an overwrite
    }
    p.value = value;
    seen_[key] = value;
    Save();
  } catch (...) {
  }
}

void FileSettingsStore::Save() {
  std::string error;
  if (TrySave(error)) {
    if (saveWarned_)
      Log("settings: saving to " + file_.string() + " works again");
    saveWarned_ = false;
    return;
  }
  // An empty error was reported when it was found.
  if (!saveWarned_ && !error.empty()) {
    Warn("settings: cannot save to " + file_.string() + ": " + error +
         "; changes are kept in memory and saving is retried on the next change");
  }
  saveWarned_ = true;
}

bool FileSettingsStore::TrySave(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error = "cannot create the folder: " + ec.message();
    return false;
  }

  // The lock is held only for the few milliseconds of a save; waiting longer than a second
  // means something is wrong, and the game must not freeze over it.
  const std::filesystem::path lockPath = folder_ / kLockName;
  Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
  if (lock.get() < 0) {
    error = "cannot open " + std::string(kLockName) + ": " + ErrnoText(errno);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
      error = "cannot lock " + std::string(kLockName) + ": " + ErrnoText(errno);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Under the lock, the file is what the other games last saved.
  DiskFile disk;
  if (!ReadDisk(disk)) {
    error.clear();  // ReadDisk has told why
    return false;
  }
  if (disk.damaged && !(disk.id == backedUpId_)) {
    if (!BackUpDamagedFile(error))
      return false;
    NoteBackedUp(disk.id);
  }

  SettingsMap merged = disk_;
  for (const auto& [key, p] : pending_) {
    const auto known = merged.find(key);
    if (p.policy == MergePolicy::Counter && known != merged.end()) {
      known->second = ClampToInt(known->second + p.delta);
    } else {
      merged[key] = p.value;
    }
  }
  std::string text = SerializeSettings(merged);
  if (text.size() > kMaxSettingsFileBytes && disk.damaged) {
    const std::size_t leftOut = LeaveOutUnsetKeysToFit(merged);
    text = SerializeSettings(merged);
    Log("settings: " + std::to_string(leftOut) + " keys of the damaged " + file_.string() +
        " do not fit in " + std::to_string(kMaxSettingsFileBytes) +
        " bytes and are left out; its copy keeps them");
  }
  if (text.size() > kMaxSettingsFileBytes) {
    error = "the settings would be larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
    return false;
  }
  if (!WriteAtomically(text, error))
    return false;
  disk_ = std::move(merged);
  pending_.clear();
  return true;
}

bool FileSettingsStore::BackUpDamagedFile(std::string& error) {
  for (int n = 1; n <= kMaxBackups; ++n) {
    std::string name = kBackupName;
    if (n > 1) {
      name += '.';
      name += std::to_string(n);
    }
    const std::filesystem::path backup = folder_ / name;
    // A hard link costs nothing and is atomic; a copy serves file systems without links.
    if (::link(file_.c_str(), backup.c_str()) != 0) {
      if (errno == EEXIST)
        continue;
      Fd out(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (out.get() < 0) {
        if (errno == EEXIST)
          continue;
        error = "cannot keep a copy of the damaged file: " + ErrnoText(errno);
        return false;
      }
      if (!CopyFile(file_, out.get()) || !CloseChecked(out)) {
        error = "cannot keep a copy of the damaged file: " + ErrnoText(errno);
        ::unlink(backup.c_str());
        return false;
      }
    }
    SyncFolder();
    Log("settings: kept a copy of the damaged " + file_.string() + " as " + backup.string());
    return true;
  }
  error = "cannot keep a copy of the damaged file: too many copies exist already";
  return false;
}

// A new link to the file changes its ctime, so the version just copied would look like another
// one at the next save: copied again and its problems logged again. Its identity is taken anew.
void FileSettingsStore::NoteBackedUp(const FileIdentity& read) {
  backedUpId_ = read;
  struct stat info {};
  if (heldFd_ < 0 || ::fstat(heldFd_, &info) != 0)
    return;
  const FileIdentity now = IdentityOf(info);
  if (now.device != read.device || now.inode != read.inode)
    return;
  backedUpId_ = now;
  if (fileId_ == read)
    fileId_ = now;
  if (loggedId_ == read)
    loggedId_ = now;
}

namespace {

std::size_t LineBytes(const std::string& key, int value) {
  return key.size() + 1 + std::to_string(value).size() + 1;
}

}  // namespace

// Leaves out keys with no change of this game's pending, last in key order first, until the
// text fits. Returns how many were left out.
std::size_t FileSettingsStore::LeaveOutUnsetKeysToFit(SettingsMap& values) const {
  std::size_t bytes = SerializeSettings(values).size();
  std::size_t leftOut = 0;
  for (auto it = values.end(); it != values.begin() && bytes > kMaxSettingsFileBytes;) {
    --it;
    if (pending_.count(it->first) > 0)
      continue;
    bytes -= LineBytes(it->first, it->second);
    it = values.erase(it);
    ++leftOut;
  }
  return leftOut;
}

bool FileSettingsStore::WriteAtomically(const std::string& text, std::string& error) {
  const std::filesystem::path temp = folder_ / kTempName;
  // The lock is held, so whatever has the temporary name is left over from a save that died. A
  // fresh file takes its place: opening a FIFO left there for writing would wait for a reader.
  ::unlink(temp.c_str());
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    error = "cannot create " + temp.string() + ": " + ErrnoText(errno);
    return false;
  }
  // fsync reports any write-back error, so the file stays open afterwards: it becomes the file
  // this store holds as the one it last saw.
  if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
    error = "cannot write " + temp.string() + ": " + ErrnoText(errno);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), file_.c_str()) != 0) {
    error = "cannot replace " + file_.string() + ": " + ErrnoText(errno);
    ::unlink(temp.c_str());
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0) {
    const FileIdentity id = IdentityOf(info);
    loggedId_ = id;
    HoldFile(fd.release(), id);
  }
  SyncFolder();
  return true;
}

}  // namespace rf
