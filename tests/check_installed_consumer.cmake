# Installs the build into a fresh prefix, builds a consumer (tests/consumer
# unless CONSUMER names another folder) against it with the same toolchain,
# and runs it (under the emulator when cross compiling).
# PROGRAM: the consumer's target to build and run (default consumer).
# SUBJECT: what the failures name (default "the consumer").
# EXPECTED_STDERR: the one line the program must write to stderr.
# IMPORTS_FROM=a|b with NM: each egl* and gl* name the program imports must be
# in one of these lists, one name a line.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=...
#         [-DCONSUMER=...] [-DPROGRAM=...] [-DSUBJECT=...] [-DEXPECTED_STDERR=...]
#         [-DIMPORTS_FROM=a|b -DNM=...]
#         [-DTOOLCHAIN=... [-DPLATFORM=...]] [-DEMULATOR=a|b|c] [-DLINK_FLAGS=...]
#         -P check_installed_consumer.cmake
cmake_minimum_required(VERSION 3.19)  # IN_LIST, COMMAND_ERROR_IS_FATAL
if(NOT CONSUMER)
  set(CONSUMER ${SOURCE_DIR}/tests/consumer)
endif()
if(NOT PROGRAM)
  set(PROGRAM consumer)
endif()
if(NOT SUBJECT)
  set(SUBJECT "the consumer")
endif()

# run(WHAT COMMAND...): fails naming the subject and what it was doing.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${SUBJECT} ${what} (status ${status}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("could not be given the installed package" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(configure_args -S ${CONSUMER} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_C_COMPILER=${C_COMPILER})
if(LINK_FLAGS)  # set only when needed: it would replace the toolchain's own
  list(APPEND configure_args "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
endif()
if(TOOLCHAIN)
  # The cross toolchain searches only its sysroot, so name the package's folder.
  file(GLOB package_dir ${prefix}/lib*/cmake/Lumivar)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DLumivar_DIR=${package_dir})
  if(PLATFORM)  # the toolchain finds the platform's libraries by it
    list(APPEND configure_args -DLUMIVAR_PLATFORM=${PLATFORM})
  endif()
endif()
run("does not configure" ${CMAKE_COMMAND} ${configure_args})
run("does not build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target ${PROGRAM})
set(program ${WORK_DIR}/build/${PROGRAM})

if(IMPORTS_FROM)
  string(REPLACE "|" ";" lists "${IMPORTS_FROM}")
  set(known)
  foreach(list IN LISTS lists)
    file(STRINGS ${list} names)
    list(APPEND known ${names})
  endforeach()
  execute_process(COMMAND ${NM} -D --undefined-only ${program} OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[ \n]U (e?gl[A-Z][A-Za-z0-9_]*)" imports "${imports}")
  string(REPLACE "|" ", " shown "${IMPORTS_FROM}")
  if(NOT imports)
    message(FATAL_ERROR "${SUBJECT} imports no egl* or gl* name, as ${NM} -D reads it")
  endif()
  foreach(import IN LISTS imports)
    string(REGEX REPLACE ".* " "" import "${import}")
    if(NOT import IN_LIST known)
      message(FATAL_ERROR "${SUBJECT} imports ${import}, which none of ${shown} exports")
    endif()
  endforeach()
  list(LENGTH imports count)
  message(STATUS "${SUBJECT}: its ${count} EGL and GL ES imports are all in ${shown}")
endif()

string(REPLACE "|" ";" emulator "${EMULATOR}")
if(DEFINED EXPECTED_STDERR)
  execute_process(COMMAND ${emulator} ${program} RESULT_VARIABLE status ERROR_VARIABLE written)
  if(NOT status EQUAL 0 OR NOT written STREQUAL "${EXPECTED_STDERR}\n")
    string(REPLACE "\n" "\\n" written "${written}")
    message(FATAL_ERROR "${SUBJECT} gave status ${status} and wrote to stderr \"${written}\", "
      "where it should give 0 and write the one line \"${EXPECTED_STDERR}\\n\"")
  endif()
else()
  run("failed when run" ${emulator} ${program})
endif()
