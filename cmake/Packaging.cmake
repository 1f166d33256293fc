# Installing Brindle as a desktop program, and its Debian package.
#
#   cmake --install <build> --prefix <dir>   the program, its menu entry, its
#                                           AppStream data and its icons
#   cpack -G DEB  (in a build configured with -DBRINDLE_UPDATE_ENDPOINT=)
#                                           brindle_<version>_<arch>.deb
include(GNUInstallDirs)

set(BRINDLE_APP_ID app.sandpiper.Brindle)
set(brindle_data ${PROJECT_SOURCE_DIR}/data)

# --- Desktop integration -------------------------------------------------

install(FILES ${brindle_data}/${BRINDLE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${brindle_data}/${BRINDLE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The PNGs are rendered from the SVG by tools/icons/render.sh and committed.
set(BRINDLE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
foreach(size IN LISTS BRINDLE_ICON_SIZES)
  install(FILES ${brindle_data}/icons/hicolor/${size}x${size}/apps/${BRINDLE_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${brindle_data}/icons/${BRINDLE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# --- Debian package ------------------------------------------------------
#
# A package manager updates the packaged program, so the package must come
# from a build without a self-update endpoint; CPack refuses otherwise (see
# cmake/PackagingCheck.cmake). The menu and icon caches are refreshed by
# Debian's own triggers (desktop-file-utils, hicolor-icon-theme), so the
# package needs no maintainer scripts.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Sandpiper)
set(CPACK_PACKAGE_CONTACT "Sandpiper <brindle@sandpiper.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calm browser that only opens the sites you saved")
set(CPACK_PACKAGE_DESCRIPTION
"Brindle is a web browser for children. A parent saves the sites the child
may visit; the child sees them as tiles and browses inside them. A page
outside the saved sites is blocked with a calm notice, from which a parent
can add it. Changes need the parent's PIN.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(BRINDLE_MAKER_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BRINDLE_MAKER_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Read by cmake/PackagingCheck.cmake when cpack runs.
set(CPACK_BRINDLE_UPDATE_ENDPOINT "${BRINDLE_UPDATE_ENDPOINT}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagingCheck.cmake)

include(CPack)
