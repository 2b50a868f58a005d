# Installation: headers, both libraries, the font alias file, a pkg-config
# file (vek.pc) and a CMake package (find_package(vek) gives vek::vek).
# Both find the library relative to where they were installed, so that
# `cmake --install --prefix DIR` works for any DIR.
include(CMakePackageConfigHelpers)

install(FILES ${VEK_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vek)

install(TARGETS vek vek_shared EXPORT vekTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vekTargets NAMESPACE vek:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vek)

file(WRITE ${CMAKE_BINARY_DIR}/vekConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Threads)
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

# The foreign libraries: private to the shared library (a program using it
# needs none of their headers or link flags), named for static linking.
set(VEK_PC_REQUIRES "freetype2 fontconfig libpng libjpeg")
set(VEK_PC_LIBS "-lgif")
if(VEK_X11)
  string(APPEND VEK_PC_REQUIRES " x11 xext")
endif()
if(TARGET vek_print)
  string(APPEND VEK_PC_REQUIRES " cairo cairo-pdf")
  string(APPEND VEK_PC_LIBS " -lcups")
endif()
if(VEK_SOUND)
  string(APPEND VEK_PC_REQUIRES " libpulse-simple")
endif()

file(WRITE ${CMAKE_BINARY_DIR}/vek.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: vek
Description: Classic free-function graphics library (windows, shapes, text, images, keyboard and mouse)
Version: @PROJECT_VERSION@
Requires.private: @VEK_PC_REQUIRES@
Cflags: -I${includedir}
Libs: -L${libdir} -lvek
Libs.private: @VEK_PC_LIBS@ -pthread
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
Requires: @VEK_PC_REQUIRES@
Cflags: -I${includedir}
Libs: ${libdir}/libvek.a @VEK_PC_LIBS@ -pthread
]=])
configure_file(${CMAKE_BINARY_DIR}/vek-static.pc.in ${CMAKE_BINARY_DIR}/vek-static.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vek.pc ${CMAKE_BINARY_DIR}/vek-static.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
