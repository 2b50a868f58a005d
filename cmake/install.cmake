# Installation: headers, both libraries, the font alias file, a pkg-config
# file (vek.pc) and a CMake package (find_package(vek) gives vek::vek).
# Both find the library relative to where they were installed, so that
# `cmake --install --prefix DIR` works for any DIR.
include(CMakePackageConfigHelpers)

install(FILES graphics/winvek.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES platform/public/winvek_dib.h platform/public/winvek_kernel.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/graphics/winvek_testing.h)
  install(FILES graphics/winvek_testing.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(DIRECTORY data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vek OPTIONAL)

install(TARGETS vek vek_shared EXPORT vekTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vekTargets NAMESPACE vek:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vek)

file(WRITE ${CMAKE_BINARY_DIR}/vekConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(PkgConfig)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext)
pkg_check_modules(FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
find_library(GIF_LIBRARY gif REQUIRED)
include("${CMAKE_CURRENT_LIST_DIR}/vekTargets.cmake")
if(NOT TARGET vek::vek AND TARGET vek::vek_shared)
  add_library(vek::vek ALIAS vek::vek_shared)
endif()
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/vekConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vekConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vek)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vekConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vekConfig.cmake ${CMAKE_BINARY_DIR}/vekConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vek)

file(WRITE ${CMAKE_BINARY_DIR}/vek.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: vek
Description: Classic free-function graphics library (windows, shapes, text, images, keyboard and mouse)
Version: @PROJECT_VERSION@
Requires.private: x11 xext freetype2 fontconfig libpng
Cflags: -I${includedir}
Libs: -L${libdir} -lvek -pthread
Libs.private: -lgif
]=])
configure_file(${CMAKE_BINARY_DIR}/vek.pc.in ${CMAKE_BINARY_DIR}/vek.pc @ONLY)

# -lvek picks the shared library wherever both are installed; a program that
# wants the static one names it (pkg-config --cflags --libs vek-static).
file(WRITE ${CMAKE_BINARY_DIR}/vek-static.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: vek-static
Description: The VEK graphics library, linked statically
Version: @PROJECT_VERSION@
Requires: x11 xext freetype2 fontconfig libpng
Cflags: -I${includedir}
Libs: ${libdir}/libvek.a -lgif -pthread
]=])
configure_file(${CMAKE_BINARY_DIR}/vek-static.pc.in ${CMAKE_BINARY_DIR}/vek-static.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vek.pc ${CMAKE_BINARY_DIR}/vek-static.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
