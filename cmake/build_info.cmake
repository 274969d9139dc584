# Writes the source file that tells the game its version and the commit it was built from.
# Run as a script at every build: cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P this file.
# The file is rewritten only when its text changes, so an unchanged commit rebuilds nothing.
# Outside a git checkout (a source archive) the commit is "unknown"; uncommitted changes to
# tracked files add "-dirty".
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE top_failed
                  ERROR_QUIET)
  # Only the game's own checkout counts, not a repository that happens to hold its folder.
  if(NOT top_failed AND EXISTS "${top}" AND EXISTS "${SOURCE_DIR}")
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(NOT top_failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(NOT failed AND head MATCHES "^[0-9a-f]+$")
      set(commit "${head}")
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain
                              --untracked-files=no
                      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT changes STREQUAL "")
        string(APPEND commit "-dirty")
      endif()
    endif()
  endif()
endif()

set(text "// Generated at build time from the project's version and its git checkout.
#include \"session/build_info.h\"

namespace rf {

std::string_view BuildVersion() {
  return \"${VERSION}\";
}

std::string_view BuildCommit() {
  return \"${commit}\";
}

}  // namespace rf
")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${text}" @ONLY)
