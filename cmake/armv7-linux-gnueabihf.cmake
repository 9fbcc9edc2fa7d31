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

# On the Mesa platform, Debian's armhf Mesa and every library it loads, the C
# library included, unpacked by scripts/fetch-platform (armhf-mesa). The
# programs run with it as their root: glvnd's vendor file, the DRI driver and
# lavapipe's library are then found at their Debian paths inside it.
set(lumivar_emulator_root ${LUMIVAR_ARM_SYSROOT})
set(lumivar_emulator_options)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMIVAR_PLATFORM)
if(LUMIVAR_PLATFORM STREQUAL "mesa")
  get_filename_component(LUMIVAR_ARMHF_MESA_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/platform/armhf-mesa ABSOLUTE)
  if(NOT EXISTS ${LUMIVAR_ARMHF_MESA_ROOT}/.complete)
    message(FATAL_ERROR "${LUMIVAR_ARMHF_MESA_ROOT} is missing: run scripts/install-deps")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${LUMIVAR_ARMHF_MESA_ROOT})
  set(lumivar_mesa_lib_dirs
    ${LUMIVAR_ARMHF_MESA_ROOT}/usr/lib/${LUMIVAR_ARM_TRIPLE} ${LUMIVAR_ARMHF_MESA_ROOT}/lib/${LUMIVAR_ARM_TRIPLE})
  # EGL and GLESv2 are linked by name, as on a device.
  list(JOIN lumivar_mesa_lib_dirs " -L" lumivar_mesa_link_dirs)
  set(lumivar_mesa_link_flags "-L${lumivar_mesa_link_dirs}")
  set(lumivar_emulator_root ${LUMIVAR_ARMHF_MESA_ROOT})
  # Debian's armhf Vulkan loader lists its manifest folders with the 32-bit
  # readdir, which under qemu-user on a 64-bit file system (ext4) fails with
  # EOVERFLOW: it finds no driver and vkCreateInstance gives
  # VK_ERROR_INCOMPATIBLE_DRIVER. Naming lavapipe's manifest skips the listing.
  # A device's loader, or this one on an armhf machine, needs none of it: drop
  # this variable once qemu or the loader gets past it.
  list(APPEND lumivar_emulator_options
    -E VK_ICD_FILENAMES=${LUMIVAR_ARMHF_MESA_ROOT}/usr/share/vulkan/icd.d/lvp_icd.armv8l.json)
  # NEON off: with qemu 7.2's default CPU (and cortex-a8, cortex-a15)
  # llvmpipe's NEON code samples wrong: under GL_LINEAR most bytes of a plain
  # texture, and an imported texture gives texel (0, 0) for every pixel, while
  # GL_NEAREST on a plain texture is right. Whether qemu 7.2 or LLVM 15 is at
  # fault is not known. With NEON off every texel is right. Try "-cpu max"
  # alone again with a newer qemu or Mesa: when the Mesa suites pass with it,
  # this can go.
  list(APPEND lumivar_emulator_options -cpu max,neon=off)
  # No rasterizer threads of llvmpipe's own (one per core by default): the
  # drawing thread rasterizes, which under emulation on two cores is as quick
  # as the default and does not depend on the machine's core count (one
  # thread was the slowest: 34 s for the suite against 19 s).
  list(APPEND lumivar_emulator_options -E LP_NUM_THREADS=0)
endif()

set(lumivar_link_path ${lumivar_armhf_lib_path} ${lumivar_mesa_lib_dirs})
string(REPLACE ";" ":" lumivar_link_path "${lumivar_link_path}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${lumivar_link_path} ${lumivar_mesa_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${lumivar_link_path} ${lumivar_mesa_link_flags}")

string(REPLACE ";" ":" lumivar_armhf_lib_path "${lumivar_armhf_lib_path}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${lumivar_emulator_root} ${lumivar_emulator_options}
  -E LD_LIBRARY_PATH=${lumivar_armhf_lib_path})
