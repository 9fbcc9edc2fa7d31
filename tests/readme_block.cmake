# lumivar_readme_block(NAME FILE): writes README.md's code block marked
# "<!-- NAME: ... -->" to FILE, so that what a reader copies is what a test
# builds. The block is the first fenced block after the mark (the line just
# before it, as tests/check_readme_marks.cmake holds), unindented as far as
# its fence is (a block inside a list item). A C block starts with a #line
# naming the README, so that a compiler's message names the README's line.
# A README without the mark, or whose block does not end, fails the configure.
set(LUMIVAR_README ${CMAKE_CURRENT_LIST_DIR}/../README.md)
get_filename_component(LUMIVAR_README ${LUMIVAR_README} ABSOLUTE)

function(lumivar_readme_block name file)
  set(mark "<!-- ${name}: ")
  file(READ ${LUMIVAR_README} text)
  string(FIND "${text}" "${mark}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LUMIVAR_README} has no block marked ${mark}...")
  endif()
  string(SUBSTRING "${text}" ${at} -1 rest)
  if(NOT rest MATCHES "^[^\n]*\n( *)```([a-z]*)\n(.*)")
    message(FATAL_ERROR "no fenced block follows the mark ${mark}... in ${LUMIVAR_README}")
  endif()
  set(indent "${CMAKE_MATCH_1}")
  set(language "${CMAKE_MATCH_2}")
  set(block "${CMAKE_MATCH_3}")
  string(FIND "${block}" "```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "the block marked ${mark}... in ${LUMIVAR_README} does not end")
  endif()
  string(SUBSTRING "${block}" 0 ${end} block)
  if(NOT indent STREQUAL "")
    string(REGEX REPLACE "(^|\n)${indent}" "\\1" block "${block}")
  endif()
  if(language STREQUAL "c")
    # The block's first line: the lines up to the mark, the mark's and the fence's.
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines line)
    math(EXPR line "${line} + 3")
    set(block "#line ${line} \"${LUMIVAR_README}\"\n${block}")
  endif()
  file(WRITE ${file} "${block}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMIVAR_README})
endfunction()
