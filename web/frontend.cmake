# The window front end built for the web with emscripten (included from src/frontend when
# EMSCRIPTEN): SDL2 through emscripten's port built from Debian's SDL2 sources, WebGL 2, Dear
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

# SDL2 sources that emscripten's port (written for an older SDL2) leaves out.
add_library(railflow_sdl2_extra STATIC
  ${sdl_dir}/src/stdlib/SDL_crc16.c
  ${sdl_dir}/src/SDL_guid.c
  ${sdl_dir}/src/SDL_list.c
  ${sdl_dir}/src/SDL_utils.c
  ${sdl_dir}/src/joystick/controller_type.c)
set_target_properties(railflow_sdl2_extra PROPERTIES LINKER_LANGUAGE C)
target_include_directories(railflow_sdl2_extra PRIVATE ${sdl_dir}/include)
target_compile_options(railflow_sdl2_extra PRIVATE -sUSE_SDL=2 -O2 -w)

# Dear ImGui with its SDL2 and OpenGL ES 3 backends.
add_library(railflow_imgui STATIC
  ${imgui_dir}/imgui.cpp ${imgui_dir}/imgui_draw.cpp ${imgui_dir}/imgui_tables.cpp
  ${imgui_dir}/imgui_widgets.cpp
  ${imgui_dir}/backends/imgui_impl_sdl.cpp ${imgui_dir}/backends/imgui_impl_opengl3.cpp)
target_include_directories(railflow_imgui SYSTEM PUBLIC ${imgui_dir})
target_compile_definitions(railflow_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(railflow_imgui PUBLIC -sUSE_SDL=2)
target_compile_options(railflow_imgui PRIVATE -w)

# The front end's sources, less the desktop loop and the screenshot file writer: the page runs
# the web loop (web/src) instead.
add_executable(railflow
  ${PROJECT_SOURCE_DIR}/src/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gl_renderer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hud.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hud_menu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl_audio.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl_front_end.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl_input.cpp
  ${web_dir}/src/page_arguments.cpp
  ${web_dir}/src/web_app.cpp
  ${web_dir}/src/web_services.cpp)
target_compile_options(railflow PRIVATE ${RAILFLOW_WARNINGS} -sUSE_SDL=2)
target_include_directories(railflow PRIVATE ${PROJECT_SOURCE_DIR}/src ${web_dir}/src)
target_link_libraries(railflow PRIVATE railflow_view railflow_session railflow_headless railflow_imgui
                      railflow_sdl2_extra)

# The fonts the on-screen texts use, at the paths the front end looks for them.
set(font_args)
foreach(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
             /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
  if(EXISTS ${font})
    list(APPEND font_args "SHELL:--preload-file ${font}@${font}")
  else()
    message(WARNING "${font} is missing (Debian package fonts-dejavu-core): the page falls back "
                    "to Dear ImGui's small built-in font")
  endif()
endforeach()

target_link_options(railflow PRIVATE
  -sUSE_SDL=2
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  -sMINIFY_HTML=0
  "-sEXPORTED_FUNCTIONS=['_main','_railflow_state_json','_railflow_cell_points','_railflow_controls','_railflow_open_address']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','ccall']"
  --shell-file ${web_dir}/shell.html
  --pre-js ${web_dir}/pre.js
  ${font_args})
set_target_properties(railflow PROPERTIES
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist
  LINK_DEPENDS "${web_dir}/shell.html;${web_dir}/pre.js")

# The page as an installable game that plays offline: its manifest, favicon, icons and service
# worker next to it (web/offline-files.cmake), after every link.
add_custom_command(TARGET railflow POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDIST=$<TARGET_FILE_DIR:railflow> -DWEB=${web_dir}
          -DICONS=${PROJECT_SOURCE_DIR}/packaging/icons -P ${web_dir}/offline-files.cmake
  VERBATIM)
set_property(TARGET railflow APPEND PROPERTY LINK_DEPENDS
  "${web_dir}/offline-files.cmake;${web_dir}/service-worker.js;${web_dir}/railflow.webmanifest")
