// Services of the platform the game talks to: settings, web addresses, analytics, social.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace rf {

// Opens web addresses with the platform's handler. Only http and https addresses are opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the address was handed to the platform; a refused one is reported in the log.
  virtual bool Open(const std::string& url) = 0;
};

// An http or https address with a host and no spaces or control characters.
bool IsOpenableWebAddress(const std::string& url);

// Hands the address as one argument to the desktop's opener (xdg-open), never through a shell.
class DesktopUrlOpener final : public UrlOpener {
 public:
  explicit DesktopUrlOpener(LogSink log) : log_(std::move(log)) {}
  ~DesktopUrlOpener() override { ReapFinishedOpeners(); }
  bool Open(const std::string& url) override;

 private:
  void ReapFinishedOpeners();
  LogSink log_;
  std::vector<int> openers_;  // process ids of openers not yet reaped
};

// Keeps the addresses it was asked to open (headless runs and tests).
class RecordingUrlOpener final : public UrlOpener {
 public:
  explicit RecordingUrlOpener(LogSink log = {}) : log_(std::move(log)) {}
  bool Open(const std::string& url) override;
  std::vector<std::string> opened;

 private:
  LogSink log_;
};

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
};

class SocialClient {
 public:
  virtual ~SocialClient() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Init() = 0;
  virtual void ActivateApp() = 0;
};

// Local stand-ins: they keep what was asked of them and talk to no network.
class LocalAnalyticsClient final : public AnalyticsClient {
 public:
  void Initialize() override { ++initializeCalls; }
  bool initialized() const override { return initializeCalls > 0; }
  int initializeCalls = 0;
};

class LocalSocialClient final : public SocialClient {
 public:
  bool IsInitialized() const override { return initCalls > 0; }
  void Init() override { ++initCalls; }
  void ActivateApp() override { ++activations; }
  int initCalls = 0;
  int activations = 0;
};

struct Services {
  std::shared_ptr<SettingsStore> settings;
  std::shared_ptr<UrlOpener> urlOpener;
  std::shared_ptr<AnalyticsClient> analytics;
  std::shared_ptr<SocialClient> social;
};

// Fills in every service left empty with its local, in-memory form.
Services WithLocalDefaults(Services services);

}  // namespace rf
