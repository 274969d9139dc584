// Browser services through emscripten's JavaScript calls.
#include "web_services.h"

#include <emscripten.h>

namespace {

// The address goes to the browser as a string, never into script text. "noopener" keeps the
// new tab from reaching back into the game's page.
EM_JS(int, railflow_open_tab, (const char* url), {
  try {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  } catch (error) {
    return 0;
  }
});

EM_JS(void, railflow_sync_files, (), {
  if (Module.railflowSyncFiles)
    Module.railflowSyncFiles();
});

}  // namespace

namespace rf {

bool WebUrlOpener::Open(const std::string& url) {
  if (!IsOpenableWebAddress(url)) {
    if (log_)
      log_("Refused to open address: not an http or https address");
    return false;
  }
  if (railflow_open_tab(url.c_str()) == 0) {
    if (log_)
      log_("Could not start the web-address opener");
    return false;
  }
  return true;
}

void SyncSettingsToBrowser() {
  railflow_sync_files();
}

}  // namespace rf
