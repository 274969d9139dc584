// Platform services: the web-address opener and the local clients.
#include "platform/services.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <string_view>

extern char** environ;

namespace rf {

bool IsOpenableWebAddress(const std::string& url) {
  std::string_view rest;
  const std::string_view text(url);
  auto startsWith = [&](std::string_view prefix) {
    if (text.size() < prefix.size())
      return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      // Prefixes must be given in lower case, as only the address is folded. The cast matters
      // because tolower is undefined for negative char values.
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
        return false;
    }
    return true;
  };
  if (startsWith("https://")) {
    rest = text.substr(8);
  } else if (startsWith("http://")) {
    rest = text.substr(7);
  } else {
    return false;
  }
  if (url.size() > 2048)
    return false;
  for (unsigned char c : url) {
    // Rejects spaces and control characters; bytes from 0x80 up pass.
    if (c <= 0x20 || c == 0x7f)
      return false;
  }
  // The host sits between any "user@" and any ":port", and must not be empty.
  std::string_view host = rest.substr(0, rest.find_first_of("/?#\\"));
  // The last "@" counts: "a@b@host:80" leaves "host:80".
  if (const size_t at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    // A bracketed host holds colons of its own, so it is handled before the port is cut. "[::1]"
    // closes at 4 and passes; "[]" closes at 1 and fails.
    return close != std::string_view::npos && close > 1;
  }
  host = host.substr(0, host.find(':'));
  return !host.empty();
}

bool DesktopUrlOpener::Open(const std::string& url) {
  if (!IsOpenableWebAddress(url)) {
    if (log_)
      log_("Refused to open address: not an http or https address");
    return false;
  }
  std::string program = "xdg-open";
  // The address is passed as a single argument with no shell, so characters such as "&" are not
  // interpreted.
  std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    if (log_)
      log_("Could not start the web-address opener");
    return false;
  }
  // The opener hands the address to the browser and exits; it is reaped on a later call, so the
  // frame never waits for it.
  openers_.push_back(child);
  ReapFinishedOpeners();
  return true;
}

void DesktopUrlOpener::ReapFinishedOpeners() {
  std::erase_if(openers_, [](pid_t child) {
    int status = 0;
    // waitpid gives 0 while the child still runs, which keeps it listed. A reaped child or an
    // error drops it.
    return waitpid(child, &status, WNOHANG) != 0;
  });
}

bool RecordingUrlOpener::Open(const std::string& url) {
  if (!IsOpenableWebAddress(url)) {
    if (log_)
      log_("Refused to open address: not an http or https address");
    return false;
  }
  opened.push_back(url);
  return true;
}

void LocalAnalyticsClient::ForgetLevelEvents() {
  if (!record_)
    return;
  record_->Clear();
  record_->Checkpoint();
}

void LocalAnalyticsClient::RecordLevelEvent(const LevelEventRecord& event) {
  // Counted even when there is no record to write to.
  ++recordedEvents;
  if (!record_)
    return;
  record_->Record(event);
  // A "started" event waits for a later event's checkpoint.
  if (event.event != "started")
    record_->Checkpoint();
}

Services WithLocalDefaults(Services services) {
  // Only null members are filled, so services the caller set are kept.
  if (!services.settings)
    services.settings = std::make_shared<MemorySettingsStore>();
  if (!services.urlOpener)
    services.urlOpener = std::make_shared<RecordingUrlOpener>();
  if (!services.analytics)
    services.analytics = std::make_shared<LocalAnalyticsClient>();
  if (!services.social)
    services.social = std::make_shared<LocalSocialClient>();
  return services;
}

}  // namespace rf
