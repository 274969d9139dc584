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

// clang-format off: the bodies are JavaScript
EM_JS(void, railflow_vibrate, (const int* pattern, int count), {
  if (!navigator.vibrate)
    return;
  var steps = [];
  for (var i = 0; i < count; i++)
    steps.push(HEAP32[(pattern >> 2) + i]);
  try {
    navigator.vibrate(steps);
  } catch (error) {
    // a browser may refuse before the first touch
  }
});

// The share sheet needs the tap that asked for it: the link is handed over in the frame the
// button was lifted, within the tap's grace period.
EM_JS(int, railflow_share, (const char* text), {
  var link = UTF8ToString(text);
  var copy = function() {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(
          function() { console.log('railflow: link copied'); },
          function(error) { console.warn('railflow: cannot copy the link: ' + error); });
    } else {
      console.warn('railflow: no share sheet and no clipboard for the link');
    }
  };
  if (navigator.share) {
    navigator.share({title : 'Railflow', url : link}).catch(function(error) {
      if (!error || error.name != 'AbortError')
        copy();
    });
    return 1;
  }
  copy();
  return 0;
});
// clang-format on

// A message posted while a frame is drawn is delivered once the browser's task that draws it is
// over: its layout and paint, and the canvas handed to the compositor (in software compositing,
// read back once the WebGL drawing is done).
EM_JS(void, railflow_watch_frame_end, (int thenDraw), {
  var watch = Module.railflowFrameEnd;
  if (!watch) {
    watch = Module.railflowFrameEnd = {channel : new MessageChannel(), at : 0, draw : false};
    watch.channel.port1.onmessage = function() {
      watch.at = performance.now();
      if (watch.draw) {
        watch.draw = false;
        Module._railflow_draw_picture();
      }
    };
  }
  watch.draw = watch.draw || thenDraw != 0;
  watch.channel.port2.postMessage(0);
});

EM_JS(double, railflow_frame_end, (),
      { return Module.railflowFrameEnd ? Module.railflowFrameEnd.at : 0; });

// clang-format off
EM_JS(int, railflow_webgl_in_software, (), {
  if (typeof GLctx === 'undefined' || !GLctx)
    return 0;
  var info = GLctx.getExtension('WEBGL_debug_renderer_info');
  var name = String(GLctx.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : GLctx.RENDERER));
  name = name.toLowerCase();
  return ['swiftshader', 'llvmpipe', 'softpipe', 'software'].some(function(word) {
    return name.indexOf(word) >= 0;
  }) ? 1 : 0;
});
// clang-format on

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

void Vibrate(const std::vector<int>& pattern) {
  if (!pattern.empty())
    railflow_vibrate(pattern.data(), static_cast<int>(pattern.size()));
}

std::string ShareLink(const std::string& link) {
  return railflow_share(link.c_str()) == 1 ? "Link shared" : "Link copied";
}

void WatchFrameEnd(bool thenDraw) {
  railflow_watch_frame_end(thenDraw ? 1 : 0);
}

double LastFrameEndSeconds() {
  return railflow_frame_end() / 1000.0;
}

bool WebGlDrawnInSoftware() {
  return railflow_webgl_in_software() == 1;
}

void SyncSettingsToBrowser() {
  railflow_sync_files();
}

}  // namespace rf
