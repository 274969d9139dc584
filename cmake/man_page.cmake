# Writes the game's manual page (section 6) from what `railflow --help` and `--version` print, so
# the page always says what the binary says. Run as a script after the game is built:
#   cmake -DBINARY=... -DSUMMARY=... -DOUTPUT=... -P man_page.cmake
# --help is read as: a "Usage:" line, paragraphs of text, and one paragraph whose lines from the
# first indented option on are "  OPTION   what it does" (a deeper indent continues the line).

execute_process(COMMAND ${BINARY} --help OUTPUT_VARIABLE help RESULT_VARIABLE help_failed)
execute_process(COMMAND ${BINARY} --version OUTPUT_VARIABLE version_line
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE version_failed)
if(help_failed OR version_failed)
  message(FATAL_ERROR "man page: ${BINARY} --help or --version failed")
endif()
string(REGEX REPLACE "^railflow ([^ ]+).*$" "\\1" version "${version_line}")

# Text for roff: backslashes escaped, long options as minus signs, no line read as a request.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "--" "\\-\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An option's words: the options in bold, their values in italics.
function(roff_option out words)
  string(REPLACE "\\" "\\e" words "${words}")
  string(STRIP "${words}" words)
  string(REPLACE " " ";" words "${words}")
  set(parts "")
  foreach(word IN LISTS words)
    string(REPLACE "-" "\\-" escaped "${word}")
    if(word MATCHES "^-.")
      list(APPEND parts "\\fB${escaped}\\fR")
    else()
      list(APPEND parts "\\fI${escaped}\\fR")
    endif()
  endforeach()
  list(JOIN parts " " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Paragraphs, each a list of lines; the text's own semicolons wait as a control character.
string(ASCII 30 semicolon)
string(REPLACE ";" "${semicolon}" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")
string(REGEX REPLACE "\n\n+" ";" paragraphs "${help}")

set(synopsis "")
set(description "")
set(options "")
set(notes "")
set(seen_options FALSE)
foreach(paragraph IN LISTS paragraphs)
  string(REPLACE "\n" ";" lines "${paragraph}")
  set(text "")
  set(in_options FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Usage: ([^ ]+) *(.*)$")
      roff_option(rest "${CMAKE_MATCH_2}")
      set(synopsis ".B ${CMAKE_MATCH_1}\n${rest}\n")
    elseif(line MATCHES "^  (-[^ ]+( [^ ]+)*)( +(.*))?$")
      roff_option(option_words "${CMAKE_MATCH_1}")
      roff_text(what "${CMAKE_MATCH_4}")
      string(APPEND options ".TP\n${option_words}\n${what}\n")
      set(in_options TRUE)
      set(seen_options TRUE)
    elseif(in_options AND line MATCHES "^   +(.*)$")
      roff_text(what "${CMAKE_MATCH_1}")
      string(APPEND options "${what}\n")
    else()
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  if(text STREQUAL "")
    continue()
  endif()
  roff_text(text "${text}")
  if(seen_options AND NOT in_options)
    string(APPEND notes ".PP\n${text}")
  else()
    string(APPEND description ".PP\n${text}")
  endif()
endforeach()

roff_text(summary "${SUMMARY}")
set(page ".\\\" The manual page of railflow, written at build time from its --help.
.TH RAILFLOW 6 \"\" \"railflow ${version}\" \"Games\"
.SH NAME
railflow \\- ${summary}
.SH SYNOPSIS
${synopsis}.SH DESCRIPTION
${description}.SH OPTIONS
${options}")
if(NOT notes STREQUAL "")
  string(APPEND page ".SH NOTES\n${notes}")
endif()
string(APPEND page ".SH VERSION\nThis page describes ${version_line}.\n")
string(REPLACE "${semicolon}" ";" page "${page}")
# Rewritten only when it changes (its text may hold anything --help says, so no configure).
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL page)
  file(WRITE "${OUTPUT}" "${page}")
endif()
