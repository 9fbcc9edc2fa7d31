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

set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard")

set(CMAKE_FIND_ROOT_PATH ${LUMIVAR_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${LUMIVAR_ARM_SYSROOT})
