# Installs the browser build beside the desktop build in the same prefix:
# the static library in lib/vek-web and the page's files (shell, script,
# server, service worker) in share/vek/web, where the desktop build's vekcc
# looks for them with --web; the faces (cmake/web.cmake) and the alias file
# in share/vek/web/fonts, which vekcc --web bundles into every page. Headers
# and vekcc come from the desktop build's install.
install(TARGETS vek ARCHIVE DESTINATION lib/vek-web)
install(FILES
  ${CMAKE_SOURCE_DIR}/platform/user/web/page.html
  ${CMAKE_SOURCE_DIR}/platform/user/web/page.js
  ${CMAKE_SOURCE_DIR}/platform/user/web/serve.mjs
  ${CMAKE_SOURCE_DIR}/platform/user/web/vek-isolation.js
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vek/web)
install(FILES ${VEK_WEB_FONTS} ${CMAKE_SOURCE_DIR}/data/vek-fonts.conf
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vek/web/fonts)
