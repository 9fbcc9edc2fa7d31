# Checks of the cache options a user sets (-D on the command line, a preset,
# ccmake): a value none of the accepted ones stops the configure before
# anything is built, naming the option, the value given and what is accepted.
# A mistyped value must not pass for another: CMake reads any string but its
# false words as ON, and the platform's value "Mesa" would otherwise build the
# device's library.

# lumivar_check_switch(NAME...): each is ON or OFF (or CMake's other words
# for them: TRUE/FALSE, YES/NO, Y/N, 1/0, in any case).
function(lumivar_check_switch)
  foreach(name IN LISTS ARGN)
    string(TOUPPER "${${name}}" value)
    if(NOT value MATCHES "^(ON|OFF|TRUE|FALSE|YES|NO|Y|N|1|0)$")
      message(FATAL_ERROR "${name} is '${${name}}': it is ON or OFF")
    endif()
  endforeach()
endfunction()

# lumivar_check_choice(NAME VALUE...): NAME is one of the values, as written.
function(lumivar_check_choice name)
  if(NOT "${${name}}" IN_LIST ARGN)
    list(JOIN ARGN ", " accepted)
    message(FATAL_ERROR "${name} is '${${name}}': it is one of ${accepted}")
  endif()
endfunction()

# lumivar_check_folders(NAME): every entry of the list NAME is a folder.
function(lumivar_check_folders name)
  foreach(folder IN LISTS ${name})
    if(NOT IS_DIRECTORY "${folder}")
      message(FATAL_ERROR "${name} names '${folder}', which is not a folder: it is a list of folders, separated by ;")
    endif()
  endforeach()
endfunction()

# lumivar_check_libraries(NAME): the list NAME is not empty, and each entry is
# a library's link name (EGL, GLESv2) or the path of a library file.
function(lumivar_check_libraries name)
  if("${${name}}" STREQUAL "")
    message(FATAL_ERROR "${name} is empty: it is a list of libraries to link, as names (ui;utils;log) or paths")
  endif()
  foreach(library IN LISTS ${name})
    if(NOT library MATCHES "^[A-Za-z0-9_+.-]+$" AND NOT EXISTS "${library}")
      message(FATAL_ERROR "${name} names '${library}', which is neither a library's name (letters, digits, _ + . -) nor a file")
    endif()
  endforeach()
endfunction()

# lumivar_check_needs_clang(NAME): NAME, when ON, needs clang's options.
function(lumivar_check_needs_clang name)
  if(${name} AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "${name} is ON with the ${CMAKE_CXX_COMPILER_ID} compiler: it needs clang "
      "(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, as the asan preset has)")
  endif()
endfunction()
