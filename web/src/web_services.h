// The browser's side of the platform services for the game page.
#pragma once

#include <string>
#include <vector>

#include "platform/services.h"

namespace rf {

// Opens http and https addresses in a new browser tab (window.open); refuses anything else, as
// the desktop opener does.
class WebUrlOpener final : public UrlOpener {
 public:
  explicit WebUrlOpener(LogSink log) : log_(std::move(log)) {}
  bool Open(const std::string& url) override;

 private:
  LogSink log_;
};

// A short vibration of the phone (navigator.vibrate where the browser has it): milliseconds on,
// off, on, ...
void Vibrate(const std::vector<int>& pattern);

// Hands the maze's link to the system's share sheet (navigator.share) where there is one, else
// copies it to the clipboard; "Link shared" or "Link copied".
std::string ShareLink(const std::string& link);

// Watches for the end of the browser's work on the frame being drawn now, the game's own and
// what follows it on the main thread (the page's paint, the canvas handed to the screen); with
// `thenDraw`, the game's railflow_draw_picture runs right after.
void WatchFrameEnd(bool thenDraw);
// When that work was last seen done, seconds on emscripten_get_now's clock; 0 before.
double LastFrameEndSeconds();

// Whether the current WebGL context is drawn in software (SwiftShader, llvmpipe: a browser on a
// machine without a usable GPU), by the renderer name the browser reports.
bool WebGlDrawnInSoftware();

// Copies the settings folder's changed files to the browser's local storage (web/pre.js keeps
// the folder) when the game changed a file there; a check of one flag otherwise, so it runs
// after every frame.
void SyncSettingsToBrowser();

// The folder of the game's settings in the page's in-memory file system (web/pre.js fills it
// from local storage before the game starts).
inline constexpr const char* kWebDataFolder = "/railflow";

}  // namespace rf
