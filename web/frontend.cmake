# The window front end built for the web with emscripten (included from src/frontend when
# EMSCRIPTEN): SDL2 built from Debian's SDL2 sources, WebGL 2, Dear
# ImGui from Debian's imgui sources, the page shell and its JavaScript glue from web/.
# scripts/web/build.sh sets RAILFLOW_WEB_DEPS, the folder scripts/web/setup.sh filled.
set(RAILFLOW_WEB_DEPS "" CACHE PATH "Folder of the web build's sources (scripts/web/setup.sh)")
if(NOT EXISTS "${RAILFLOW_WEB_DEPS}/imgui/imgui.cpp" OR NOT EXISTS "${RAILFLOW_WEB_DEPS}/sdl2/src/SDL.c")
  message(FATAL_ERROR "RAILFLOW_WEB_DEPS must name the folder of the Dear ImGui and SDL2 sources: "
                      "run bash scripts/web/setup.sh and build with bash scripts/web/build.sh")
endif()
set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(imgui_dir ${RAILFLOW_WEB_DEPS}/imgui)
set(sdl_dir ${RAILFLOW_WEB_DEPS}/sdl2)

enable_language(C)

# SDL2 from Debian's sources, built here rather than as emscripten's port: with the page's own
# size flags, and lean (no software blitters, no software or GLES renderers: the game draws with
# WebGL itself; no joysticks, which the game does not read). The sources are the port's list for
# its video, events, audio and timers on the web.
set(sdl_sources
  SDL.c SDL_assert.c SDL_dataqueue.c SDL_error.c SDL_guid.c SDL_hints.c SDL_list.c SDL_log.c
  SDL_utils.c atomic/SDL_atomic.c atomic/SDL_spinlock.c
  audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_audiodev.c audio/SDL_audiotypecvt.c
  audio/SDL_mixer.c audio/SDL_wave.c audio/emscripten/SDL_emscriptenaudio.c
  audio/disk/SDL_diskaudio.c audio/dummy/SDL_dummyaudio.c
  cpuinfo/SDL_cpuinfo.c dynapi/SDL_dynapi.c
  events/SDL_clipboardevents.c events/SDL_displayevents.c events/SDL_dropevents.c
  events/SDL_events.c events/SDL_gesture.c events/SDL_keyboard.c events/SDL_mouse.c
  events/SDL_quit.c events/SDL_touch.c events/SDL_windowevents.c
  file/SDL_rwops.c filesystem/emscripten/SDL_sysfilesystem.c
  haptic/SDL_haptic.c haptic/dummy/SDL_syshaptic.c
  joystick/SDL_gamecontroller.c joystick/SDL_joystick.c joystick/controller_type.c
  joystick/emscripten/SDL_sysjoystick.c joystick/dummy/SDL_sysjoystick.c
  loadso/dlopen/SDL_sysloadso.c locale/SDL_locale.c locale/emscripten/SDL_syslocale.c
  main/dummy/SDL_dummy_main.c misc/SDL_url.c misc/dummy/SDL_sysurl.c
  power/SDL_power.c power/emscripten/SDL_syspower.c
  render/SDL_render.c render/SDL_yuv_sw.c
  sensor/SDL_sensor.c sensor/dummy/SDL_dummysensor.c
  stdlib/SDL_crc16.c stdlib/SDL_crc32.c stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c
  stdlib/SDL_qsort.c stdlib/SDL_stdlib.c stdlib/SDL_string.c stdlib/SDL_strtokr.c
  thread/SDL_thread.c thread/generic/SDL_syscond.c thread/generic/SDL_sysmutex.c
  thread/generic/SDL_syssem.c thread/generic/SDL_systhread.c thread/generic/SDL_systls.c
  timer/SDL_timer.c timer/unix/SDL_systimer.c
  video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c video/SDL_blit_A.c
  video/SDL_blit_N.c video/SDL_blit_auto.c video/SDL_blit_copy.c video/SDL_blit_slow.c
  video/SDL_bmp.c video/SDL_clipboard.c video/SDL_egl.c video/SDL_fillrect.c video/SDL_pixels.c
  video/SDL_rect.c video/SDL_shape.c video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c
  video/SDL_yuv.c video/yuv2rgb/yuv_rgb.c
  video/dummy/SDL_nullevents.c video/dummy/SDL_nullframebuffer.c video/dummy/SDL_nullvideo.c
  video/emscripten/SDL_emscriptenevents.c video/emscripten/SDL_emscriptenframebuffer.c
  video/emscripten/SDL_emscriptenmouse.c video/emscripten/SDL_emscriptenopengles.c
  video/emscripten/SDL_emscriptenvideo.c)
list(TRANSFORM sdl_sources PREPEND ${sdl_dir}/src/)
add_library(railflow_sdl2 STATIC ${sdl_sources})
target_include_directories(railflow_sdl2 SYSTEM PUBLIC ${sdl_dir}/include)
target_compile_definitions(railflow_sdl2 PRIVATE SDL_LEAN_AND_MEAN=1 SDL_RENDER_DISABLED=1
                                                 SDL_JOYSTICK_DISABLED=1)
target_compile_options(railflow_sdl2 PRIVATE -w)
# Not emscripten's own SDL: the JavaScript helpers that SDL's audio calls come in by name (from
# a file: CMake's link lines garble the '$' of their names).
set(sdl_js_helpers ${CMAKE_CURRENT_BINARY_DIR}/sdl-js-helpers.json)
file(WRITE ${sdl_js_helpers} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(railflow_sdl2 INTERFACE -sUSE_SDL=0
                    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${sdl_js_helpers})

# Dear ImGui with its SDL2 backend (the HUD draws Dear ImGui's lists itself: hud_painter.cpp).
# The page draws its texts in its own font, which it loads before the game starts, so Dear ImGui's
# built-in font, 12 KB of base-85 text that does not compress, is cut from the page's copy of
# imgui_draw.cpp. Asked for the built-in font, that copy gives none.
set(imgui_draw_source ${imgui_dir}/imgui_draw.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${imgui_draw_source})
file(READ ${imgui_draw_source} imgui_draw_text)
string(FIND "${imgui_draw_text}" "static const char proggy_clean_ttf_compressed_data_base85[" font_start)
string(FIND "${imgui_draw_text}" "static const char* GetDefaultCompressedFontDataTTFBase85()" font_end)
set(font_lookup "const char* ttf_compressed_base85 = GetDefaultCompressedFontDataTTFBase85();")
string(FIND "${imgui_draw_text}" "${font_lookup}" lookup_at)
if(font_start GREATER -1 AND font_end GREATER font_start AND lookup_at GREATER -1)
  string(SUBSTRING "${imgui_draw_text}" 0 ${font_start} before_font)
  string(SUBSTRING "${imgui_draw_text}" ${font_end} -1 after_font)
  string(REPLACE "${font_lookup}" "${font_lookup}\n    if (ttf_compressed_base85[0] == '\\0')\n        return NULL;"
         before_font "${before_font}")
  set(imgui_draw_source ${CMAKE_BINARY_DIR}/imgui/imgui_draw.cpp)
  file(WRITE ${imgui_draw_source}.new
       "${before_font}static const char proggy_clean_ttf_compressed_data_base85[1] = \"\";\n\n${after_font}")
  # Copied only when it changed, so that configuring again rebuilds nothing.
  configure_file(${imgui_draw_source}.new ${imgui_draw_source} COPYONLY)
else()
  message(WARNING "imgui_draw.cpp has no built-in font where expected: the page keeps it")
endif()

add_library(railflow_imgui STATIC
  ${imgui_dir}/imgui.cpp ${imgui_draw_source} ${imgui_dir}/imgui_tables.cpp
  ${imgui_dir}/imgui_widgets.cpp
  ${imgui_dir}/backends/imgui_impl_sdl.cpp)
target_include_directories(railflow_imgui SYSTEM PUBLIC ${imgui_dir})
target_link_libraries(railflow_imgui PUBLIC railflow_sdl2)
target_compile_options(railflow_imgui PRIVATE -w)

# The front end's sources, less the desktop loop and the screenshot file writer: the page runs
# the web loop (web/src) instead.
add_executable(railflow
  ${PROJECT_SOURCE_DIR}/src/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gl_renderer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hud.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hud_menu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hud_painter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl_audio.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl_front_end.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl_input.cpp
  ${web_dir}/src/page_arguments.cpp
  ${web_dir}/src/web_app.cpp
  ${web_dir}/src/web_services.cpp)
target_compile_options(railflow PRIVATE ${RAILFLOW_WARNINGS})
target_include_directories(railflow PRIVATE ${PROJECT_SOURCE_DIR}/src ${web_dir}/src)
target_link_libraries(railflow PRIVATE railflow_view railflow_session railflow_headless railflow_imgui
                      railflow_sdl2)

# The one font of the on-screen texts, cut at build time to the characters they use (Latin-1 and
# a few typographic marks, as hud.cpp's glyph ranges) with fontTools' subsetter (Debian package
# python3-fonttools): a few kilobytes instead of two whole fonts.
set(hud_font_source /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(hud_font_path /fonts/hud.ttf)  # where the page's file system holds it
set(hud_font ${CMAKE_BINARY_DIR}/fonts/hud.ttf)
find_program(RAILFLOW_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT EXISTS ${hud_font_source})
  message(FATAL_ERROR "${hud_font_source} is missing: install fonts-dejavu-core (scripts/web/setup.sh)")
endif()
execute_process(COMMAND ${RAILFLOW_FONT_PYTHON} -c "import fontTools.subset"
                RESULT_VARIABLE no_subsetter OUTPUT_QUIET ERROR_QUIET)
if(no_subsetter)
  message(FATAL_ERROR "fontTools is missing: install python3-fonttools (scripts/web/setup.sh)")
endif()
add_custom_command(OUTPUT ${hud_font}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
  COMMAND ${RAILFLOW_FONT_PYTHON} -m fontTools.subset ${hud_font_source}
          "--unicodes=U+0020-00FF,U+2013-2014,U+2018-201D,U+2026,U+20AC"
          --layout-features= --no-hinting --desubroutinize --output-file=${hud_font}
  DEPENDS ${hud_font_source}
  COMMENT "Cutting the HUD font to the characters the game shows"
  VERBATIM)
add_custom_target(railflow_hud_font DEPENDS ${hud_font})
add_dependencies(railflow railflow_hud_font)
target_compile_definitions(railflow PRIVATE RAILFLOW_HUD_FONT="${hud_font_path}")

target_link_options(railflow PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The drawing uses WebGL 2's core only: enabling every extension the browser has at start-up
  # costs tens of milliseconds before the first frame.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # The game never asks WebGL for its errors, and every browser it runs in decodes text itself:
  # the code for either is left out of the page's script.
  -sGL_TRACK_ERRORS=0
  -sTEXTDECODER=2
  -sALLOW_MEMORY_GROWTH=1
  # emscripten's small allocator instead of dlmalloc: 2 KB less to download (brotli); the page
  # allocates mostly while a level is built, where dlmalloc's speed does not show.
  -sMALLOC=emmalloc
  # The optimiser's passes run again until they find nothing more: 2 KB less to download.
  -sBINARYEN_EXTRA_PASSES=--converge
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  -sMINIFY_HTML=0
  # Only the settings web/pre.js gives the runtime: the code that reads every other one is left
  # out of the page.
  "-sINCOMING_MODULE_JS_API=['noInitialRun','canvas','print','printErr','setStatus','preRun','onRuntimeInitialized','onExit','onAbort']"
  "-sEXPORTED_FUNCTIONS=['_main','_railflow_state_json','_railflow_cell_points','_railflow_controls','_railflow_open_address','_railflow_stats_json','_railflow_render_scale','_railflow_frame_busy_ms','_railflow_draw_picture']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','ccall']"
  --shell-file ${web_dir}/shell.html
  --pre-js ${web_dir}/pre.js
  "SHELL:--preload-file ${hud_font}@${hud_font_path}")
set_target_properties(railflow PROPERTIES
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist
  LINK_DEPENDS "${web_dir}/shell.html;${web_dir}/pre.js;${hud_font}")

# The page as an installable game that plays offline: its manifest, favicon, icons and service
# worker next to it (web/offline-files.cmake), after every link.
add_custom_command(TARGET railflow POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDIST=$<TARGET_FILE_DIR:railflow> -DWEB=${web_dir}
          -DICONS=${PROJECT_SOURCE_DIR}/packaging/icons -P ${web_dir}/offline-files.cmake
  VERBATIM)
# Then a brotli and a gzip copy of each file for the server to send (web/compress.mjs).
find_program(RAILFLOW_NODE NAMES node nodejs REQUIRED)
add_custom_command(TARGET railflow POST_BUILD
  COMMAND ${RAILFLOW_NODE} ${web_dir}/compress.mjs $<TARGET_FILE_DIR:railflow>
  VERBATIM)
set_property(TARGET railflow APPEND PROPERTY LINK_DEPENDS
  "${web_dir}/compress.mjs;${web_dir}/offline-files.cmake;${web_dir}/service-worker.js;${web_dir}/railflow.webmanifest")
