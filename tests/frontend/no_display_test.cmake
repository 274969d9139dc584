# The window with no display to open it on: one clear line and exit status 1, not a game running
# unseen on an off-screen driver. A video driver the user names is theirs: it is tried as it is.
#
#   cmake -DGAME=path/to/railflow -P no_display_test.cmake
# (CTest gives it a short TIMEOUT: a game that keeps running fails.)

set(no_display "railflow: no display: use --headless, or set DISPLAY\n")

# Runs the game with these environment changes (arguments for `cmake -E env`).
function(run_game result_var error_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=SDL_VIDEODRIVER ${ARGN} ${GAME} --data-dir ${WORK}/data
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# No display at all, and a display that names no running X server (SDL would fall back to
# drawing off screen).
foreach(display "" "DISPLAY=:4711")
  run_game(result error ${display})
  if(NOT result EQUAL 1 OR NOT error MATCHES "${no_display}$")
    message(FATAL_ERROR "with '${display}': exit status ${result}, stderr:\n${error}")
  endif()
endforeach()

# The user's own choice of driver: no OpenGL there, but it is not refused as no display.
run_game(result error SDL_VIDEODRIVER=dummy)
if(NOT result EQUAL 1 OR error MATCHES "no display"
   OR NOT error MATCHES "cannot create an OpenGL 3.3 window")
  message(FATAL_ERROR "with SDL_VIDEODRIVER=dummy: exit status ${result}, stderr:\n${error}")
endif()
