# The faces the browser build bundles into every page: those the alias file
# (data/vek-fonts.conf) and the generic families resolve to, from Debian's
# font packages (the desktop build finds the same files through fontconfig
# when it runs). Sets VEK_WEB_FONTS (the paths), VEK_WEB_FONTS_FOUND, and
# VEK_WEB_FONTS_MISSING (the first path missing).
set(VEK_WEB_FONT_FILES
  truetype/liberation/LiberationSans-Regular.ttf truetype/liberation/LiberationSans-Bold.ttf
  truetype/liberation/LiberationSans-Italic.ttf truetype/liberation/LiberationSans-BoldItalic.ttf
  truetype/liberation/LiberationSerif-Regular.ttf truetype/liberation/LiberationSerif-Bold.ttf
  truetype/liberation/LiberationSerif-Italic.ttf truetype/liberation/LiberationSerif-BoldItalic.ttf
  truetype/liberation/LiberationMono-Regular.ttf truetype/liberation/LiberationMono-Bold.ttf
  truetype/liberation/LiberationMono-Italic.ttf truetype/liberation/LiberationMono-BoldItalic.ttf
  truetype/dejavu/DejaVuSansMono.ttf truetype/dejavu/DejaVuSansMono-Bold.ttf
  opentype/dancingscript/DancingScript-Regular.otf opentype/dancingscript/DancingScript-Bold.otf)
set(VEK_WEB_FONTS "")
set(VEK_WEB_FONTS_FOUND ON)
set(VEK_WEB_FONTS_MISSING "")
foreach(font ${VEK_WEB_FONT_FILES})
  set(path /usr/share/fonts/${font})
  if(NOT EXISTS ${path} AND VEK_WEB_FONTS_FOUND)
    set(VEK_WEB_FONTS_FOUND OFF)
    set(VEK_WEB_FONTS_MISSING ${path})
  endif()
  list(APPEND VEK_WEB_FONTS ${path})
endforeach()
