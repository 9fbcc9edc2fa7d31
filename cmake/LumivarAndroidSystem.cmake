# The platform pieces Debian packages: libutils (RefBase, sp) and liblog, with
# their headers in the android subfolder of the system include directory. The
# 32-bit ARM build links Debian's armhf builds of them, which
# scripts/fetch-platform unpacks (its toolchain file sets
# LUMIVAR_ANDROID_LIB_DIR).
set(LUMIVAR_ANDROID_INCLUDE_DIR /usr/include/android CACHE PATH "libutils and liblog headers")
if(NOT LUMIVAR_ANDROID_LIB_DIR)
  set(LUMIVAR_ANDROID_LIB_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
endif()
set(LUMIVAR_ANDROID_LIB_DIR ${LUMIVAR_ANDROID_LIB_DIR} CACHE PATH "libutils.so.0 and liblog.so.0")
foreach(library utils log)
  set(path ${LUMIVAR_ANDROID_LIB_DIR}/lib${library}.so.0)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: run scripts/install-deps")
  endif()
  string(TOUPPER ${library} name)
  set(LUMIVAR_ANDROID_${name}_LIBRARY ${path})
endforeach()
if(NOT EXISTS ${LUMIVAR_ANDROID_INCLUDE_DIR}/utils/RefBase.h)
  message(FATAL_ERROR "${LUMIVAR_ANDROID_INCLUDE_DIR}/utils/RefBase.h is missing: run scripts/install-deps")
endif()
