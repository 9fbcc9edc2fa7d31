# Installs the build into a fresh prefix, builds a consumer (tests/consumer
# unless CONSUMER names another folder) against it with the same toolchain,
# and runs it (under the emulator when cross compiling).
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=...
#         [-DCONSUMER=...] [-DTOOLCHAIN=... [-DPLATFORM=...]] [-DEMULATOR=a|b|c] [-DLINK_FLAGS=...]
#         -P check_installed_consumer.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

if(NOT CONSUMER)
  set(CONSUMER ${SOURCE_DIR}/tests/consumer)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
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
run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
string(REPLACE "|" ";" emulator "${EMULATOR}")
run(${emulator} ${WORK_DIR}/build/consumer)
