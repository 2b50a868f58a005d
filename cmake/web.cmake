# The browser build of the library (configured with emcmake): the same
# drawing code as the desktop build, compiled to WebAssembly with threads,
# with the web backend (platform/user/web) in place of X11 and headless.
# What the browser cannot have is left out, and said so here:
#   - no X11, no printing through CUPS, no dialog programs, no sound server
#     (the options of cmake/options.cmake, all off);
#   - pictures are read and written through stb_image and stb_image_write
#     (Debian's libstb-dev, compiled in) instead of libpng, libjpeg-turbo
#     and giflib, whose sources the toolchain could only download; GIF files
#     are read but not written;
#   - no FreeType or fontconfig: text is drawn with stb_truetype (libstb-dev
#     again) from the desktop's own face files, which are installed with the
#     browser build and bundled into every page by vekcc --web (the list is
#     below; the alias file data/vek-fonts.conf goes with them).
set(VEK_WEB ON)
foreach(part VEK_X11 VEK_PRINT VEK_DIALOG_PROGRAMS VEK_SOUND)
  set(${part} OFF CACHE STRING "" FORCE)
endforeach()
find_package(PkgConfig REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/options.cmake)
set(VEK_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(VEK_BUILD_BENCH OFF CACHE BOOL "" FORCE)
add_compile_options(-pthread)
add_link_options(-pthread)

find_path(VEK_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH)
if(NOT VEK_STB_INCLUDE_DIR)
  message(FATAL_ERROR "the browser build needs stb_image.h: install the Debian package libstb-dev "
                      "(scripts/install-deps --web installs it)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/web_fonts.cmake)
if(NOT VEK_WEB_FONTS_FOUND)
  message(FATAL_ERROR "the browser build bundles ${VEK_WEB_FONTS_MISSING}: install the Debian "
                      "packages fonts-liberation fonts-dejavu-core fonts-dancingscript "
                      "(scripts/install-deps installs them)")
endif()
