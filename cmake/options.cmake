# The optional parts of the library and what each needs. Every option is
# ON, OFF or left unset: unset, it is ON exactly when its dependencies are
# found; ON with a dependency missing stops the configure step, naming the
# Debian packages to install. The choices are written to
# platform/build_config.h (VEK_HAVE_<PART> 0 or 1) and printed in a summary.
#
#   VEK_X11              the X11 backend (windows on a desktop): libX11, Xext
#   VEK_PRINT            printing to CUPS destinations and PDF: libcups, cairo
#   VEK_DIALOG_PROGRAMS  file and print dialogs through zenity or kdialog
#                        (run when installed; nothing to link)
#   VEK_SOUND            sound() through PulseAudio/PipeWire: libpulse-simple
#
# Without the X11 backend every window is drawn off-screen (headless).

# Resolves option `var` from whether `found` holds: sets it to ON or OFF in
# the calling scope, or stops when it was asked for and cannot be had.
function(vek_resolve_option var found debian what)
  set(${var} "" CACHE STRING "${what}: ON, OFF, or empty for ON when its dependencies are found")
  set(wanted "${${var}}")
  if(wanted STREQUAL "")
    set(enabled ${${found}})
  elseif(wanted)
    if(NOT ${found})
      message(FATAL_ERROR "${var}=ON (${what}) but its dependencies are missing: "
                          "install the Debian packages ${debian}, or configure with -D${var}=OFF")
    endif()
    set(enabled TRUE)
  else()
    set(enabled FALSE)
  endif()
  if(enabled)
    set(${var} ON PARENT_SCOPE)
    set(VEK_HAVE_${var} 1 PARENT_SCOPE)
  else()
    set(${var} OFF PARENT_SCOPE)
    set(VEK_HAVE_${var} 0 PARENT_SCOPE)
  endif()
endfunction()

# What is found is asked once for every part, so that the summary can say
# it; an option turned off links nothing of it.
pkg_check_modules(X11 QUIET IMPORTED_TARGET x11 xext)
vek_resolve_option(VEK_X11 X11_FOUND "libx11-dev libxext-dev" "the X11 backend")

pkg_check_modules(PRINT_LIBS QUIET IMPORTED_TARGET cairo cairo-pdf)
find_library(CUPS_LIBRARY cups)
find_path(CUPS_INCLUDE_DIR cups/cups.h)
set(_vek_print_found FALSE)
if(PRINT_LIBS_FOUND AND CUPS_LIBRARY AND CUPS_INCLUDE_DIR)
  set(_vek_print_found TRUE)
endif()
vek_resolve_option(VEK_PRINT _vek_print_found "libcups2-dev libcairo2-dev" "printing")

set(_vek_always TRUE)
vek_resolve_option(VEK_DIALOG_PROGRAMS _vek_always "" "dialogs through zenity or kdialog")

pkg_check_modules(PULSE_SIMPLE QUIET IMPORTED_TARGET libpulse-simple)
vek_resolve_option(VEK_SOUND PULSE_SIMPLE_FOUND "libpulse-dev" "sound through PulseAudio")

# The browser build (cmake/web.cmake) has the web backend and no other.
if(VEK_WEB)
  set(VEK_HAVE_WEB 1)
else()
  set(VEK_HAVE_WEB 0)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
  ${CMAKE_BINARY_DIR}/layers/kernel/platform/build_config.h)

function(vek_option_summary)
  foreach(line "X11 backend;VEK_X11" "printing (CUPS, PDF);VEK_PRINT"
               "dialog programs (zenity, kdialog);VEK_DIALOG_PROGRAMS" "sound (PulseAudio);VEK_SOUND")
    list(GET line 0 what)
    list(GET line 1 var)
    string(LENGTH "${what}" n)
    math(EXPR pad "36 - ${n}")
    string(REPEAT "." ${pad} dots)
    message(STATUS "vek: ${what} ${dots} ${${var}}")
  endforeach()
endfunction()
vek_option_summary()
