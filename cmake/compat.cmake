# The compatibility layer for existing programs: its library code (compat/src,
# compiled into both libraries), its headers in their own installed folder
# (include/vek-compat), a pkg-config file (vek-compat.pc), the CMake
# component vek::compat, and the compiler driver vekcc beside the library.
file(GLOB VEK_COMPAT_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/compat/src/*.cpp)
add_library(vek_compat OBJECT ${VEK_COMPAT_SRC})
target_include_directories(vek_compat PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/graphics
  ${CMAKE_SOURCE_DIR}/platform/public)
set_target_properties(vek_compat PROPERTIES CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_sources(vek PRIVATE $<TARGET_OBJECTS:vek_compat>)
if(TARGET vek_shared)
  target_sources(vek_shared PRIVATE $<TARGET_OBJECTS:vek_compat>)
endif()
# platform/build_config.h says which optional parts were built. dos.h's
# tone plays through libpulse-simple when sound was chosen.
target_include_directories(vek_compat PRIVATE ${CMAKE_BINARY_DIR}/layers/kernel)
if(VEK_SOUND)
  target_link_libraries(vek_compat PRIVATE PkgConfig::PULSE_SIMPLE)
  target_link_libraries(vek PUBLIC "$<BUILD_INTERFACE:PkgConfig::PULSE_SIMPLE>"
    "$<INSTALL_INTERFACE:${PULSE_SIMPLE_LIBRARIES}>")
  if(TARGET vek_shared)
    target_link_libraries(vek_shared PRIVATE PkgConfig::PULSE_SIMPLE)
  endif()
endif()
# The browser build takes the layer's code only: its headers, vekcc and
# package files come with the desktop build's install.
if(VEK_WEB)
  return()
endif()
# The shared library exports what its export map lists: every entry point of
# the compatibility layer is named vek_c_<name>, so one pattern adds them all.
set(_vek_map ${CMAKE_BINARY_DIR}/graphics/vek.map)
if(EXISTS ${_vek_map})
  file(READ ${_vek_map} _vek_map_text)
  if(NOT _vek_map_text MATCHES "vek_c_\\*")
    string(REPLACE "  global:\n" "  global:\n    vek_c_*;\n" _vek_map_text "${_vek_map_text}")
    file(CONFIGURE OUTPUT ${_vek_map} CONTENT "${_vek_map_text}")
  endif()
endif()

set(VEK_COMPAT_HEADERS graphics.h conio.h dos.h bios.h alloc.h mem.h process.h iostream.h fstream.h
  iomanip.h windows.h
  vek_compat.h)
list(TRANSFORM VEK_COMPAT_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/compat/)
install(FILES ${VEK_COMPAT_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vek-compat)

# vekcc finds the headers and the library relative to where it is installed.
configure_file(${CMAKE_SOURCE_DIR}/compat/vekcc.in ${CMAKE_BINARY_DIR}/vekcc @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/vekcc DESTINATION ${CMAKE_INSTALL_BINDIR})

file(WRITE ${CMAKE_BINARY_DIR}/vek-compat.pc.in [=[
prefix=${pcfiledir}/../..
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: vek-compat
Description: The headers of existing programs of the classic interface (graphics.h, conio.h, dos.h ...) over VEK
Version: @PROJECT_VERSION@
Requires: vek
Cflags: -I${includedir}/vek-compat
]=])
configure_file(${CMAKE_BINARY_DIR}/vek-compat.pc.in ${CMAKE_BINARY_DIR}/vek-compat.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vek-compat.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(vek COMPONENTS compat) gives vek::compat: the package
# configuration written by install.cmake gets one line that loads this file.
file(WRITE ${CMAKE_BINARY_DIR}/vekCompat.cmake [=[
get_filename_component(_vek_compat_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET vek::compat)
  add_library(vek::compat INTERFACE IMPORTED)
  set_target_properties(vek::compat PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_vek_compat_prefix}/include/vek-compat"
    INTERFACE_LINK_LIBRARIES vek::vek)
endif()
set(vek_compat_FOUND TRUE)
]=])
if(EXISTS ${CMAKE_BINARY_DIR}/vekConfig.cmake)
  file(READ ${CMAKE_BINARY_DIR}/vekConfig.cmake _vek_config)
  if(NOT _vek_config MATCHES "vekCompat.cmake")
    file(APPEND ${CMAKE_BINARY_DIR}/vekConfig.cmake
      "include(\"\${CMAKE_CURRENT_LIST_DIR}/vekCompat.cmake\")\n")
  endif()
endif()
install(FILES ${CMAKE_BINARY_DIR}/vekCompat.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vek)
