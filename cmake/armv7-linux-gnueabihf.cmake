# 32-bit ARM with Debian's cross compiler: armv7-a, Thumb-2, VFPv3-D16, the
# closest this machine has to armeabi-v7a (which differs in using the soft-float
# calling convention). Programs run under qemu-arm with the cross sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(LUMIVAR_ARM_TRIPLE arm-linux-gnueabihf)
set(LUMIVAR_ARM_SYSROOT /usr/${LUMIVAR_ARM_TRIPLE})
set(CMAKE_C_COMPILER ${LUMIVAR_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LUMIVAR_ARM_TRIPLE}-g++)
set(CMAKE_NM ${LUMIVAR_ARM_TRIPLE}-nm CACHE FILEPATH "")

# -Wno-psabi: GCC notes, at each iterator over doubles passed by value
# (GoogleTest passes many), that ARM passes it differently since GCC 7.1. That
# matters only against code built by an older GCC, and nothing here is.
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard -Wno-psabi")

set(CMAKE_FIND_ROOT_PATH ${LUMIVAR_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's armhf builds of libutils and liblog and what they load, unpacked by
# scripts/fetch-platform. Their run paths name the folders they were packaged
# in, so both the linker and the loader are pointed at the unpacked copies.
get_filename_component(LUMIVAR_ANDROID_ARMHF_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/platform/armhf-sysroot ABSOLUTE)
set(LUMIVAR_ANDROID_LIB_DIR ${LUMIVAR_ANDROID_ARMHF_ROOT}/usr/lib/${LUMIVAR_ARM_TRIPLE}/android)
set(lumivar_armhf_lib_path
  ${LUMIVAR_ANDROID_LIB_DIR}
  ${LUMIVAR_ANDROID_ARMHF_ROOT}/usr/lib/${LUMIVAR_ARM_TRIPLE}
  ${LUMIVAR_ANDROID_ARMHF_ROOT}/usr/lib/p7zip)
string(REPLACE ";" ":" lumivar_armhf_lib_path "${lumivar_armhf_lib_path}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${lumivar_armhf_lib_path}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${lumivar_armhf_lib_path}")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${LUMIVAR_ARM_SYSROOT} -E LD_LIBRARY_PATH=${lumivar_armhf_lib_path})
