# cmake --install: the library, its header and a CMake package, so that a
# consumer writes find_package(Lumivar) and links Lumivar::Lumivar. A host
# build also installs the host platform libraries beside the library, which
# finds them through its $ORIGIN run path, as a device finds its own; the
# platform's libutils and liblog stay where their packages put them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(lumivar_install_rpath "$ORIGIN")
if(LUMIVAR_ANDROID_LIB_DIR)
  list(APPEND lumivar_install_rpath ${LUMIVAR_ANDROID_LIB_DIR})
endif()
set_target_properties(Lumivar PROPERTIES INSTALL_RPATH "${lumivar_install_rpath}")
install(TARGETS Lumivar EXPORT LumivarTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/lumivar.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET lumivar_host_system)
  set_target_properties(lumivar_host_system lumivar_host_nativewindow lumivar_host_gl PROPERTIES
    INSTALL_RPATH "${lumivar_install_rpath}")
  install(TARGETS lumivar_platform_headers lumivar_nativewindow_headers lumivar_host_system
    lumivar_host_nativewindow lumivar_host_gl EXPORT LumivarTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET lumivar_mesa_system)
  set_target_properties(lumivar_mesa_system lumivar_mesa_nativewindow lumivar_mesa_gl PROPERTIES
    INSTALL_RPATH "${lumivar_install_rpath}")
  install(TARGETS lumivar_platform_headers lumivar_nativewindow_headers lumivar_mesa_system
    lumivar_mesa_nativewindow lumivar_mesa_gl EXPORT LumivarTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

set(lumivar_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Lumivar)
install(EXPORT LumivarTargets NAMESPACE Lumivar:: DESTINATION ${lumivar_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LumivarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/LumivarConfig.cmake INSTALL_DESTINATION ${lumivar_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumivarConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumivarConfig.cmake ${PROJECT_BINARY_DIR}/LumivarConfigVersion.cmake
  DESTINATION ${lumivar_package_dir})
