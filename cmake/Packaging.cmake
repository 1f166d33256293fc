# Installing Brindle as a desktop program, and its Debian package.
#
#   cmake --install <build> --prefix <dir>   the program, its menu entry, its
#                                           AppStream data and its icons
#   cpack -G DEB  (in a build configured with -DBRINDLE_UPDATE_ENDPOINT=)
#                                           brindle_<version>_<arch>.deb
include(GNUInstallDirs)

# The identifier is defined once, in the core's header.
file(STRINGS ${PROJECT_SOURCE_DIR}/core/store/app_identity.hpp brindle_id_line
     REGEX "kAppIdentifier = \"[^\"]+\"")
string(REGEX REPLACE ".*kAppIdentifier = \"([^\"]+)\".*" "\\1" BRINDLE_APP_ID "${brindle_id_line}")
if(NOT BRINDLE_APP_ID MATCHES "^[A-Za-z0-9.]+$")
  message(FATAL_ERROR "could not read the identifier from core/store/app_identity.hpp")
endif()
set(brindle_data ${PROJECT_SOURCE_DIR}/data)

# --- Desktop integration -------------------------------------------------

install(FILES ${brindle_data}/${BRINDLE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# A login session that runs only Brindle, in kiosk mode: the session a
# parent picks for a child's own account.
install(FILES ${brindle_data}/${BRINDLE_APP_ID}.Kiosk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xsessions)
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

# --- Licence and changes ---------------------------------------------------
#
# Debian's layout: the machine-readable copyright file (the program's
# licence and the typeface compiled into the page) and the compressed
# changelog in share/doc/brindle. The changelog is compressed when the build
# is configured, so a package build needs no target beyond the program.
set(brindle_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9 -n -c ${brindle_data}/changelog
                OUTPUT_FILE ${brindle_changelog_gz} RESULT_VARIABLE brindle_gzip_failed)
if(brindle_gzip_failed)
  message(FATAL_ERROR "gzip could not compress data/changelog")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${brindle_data}/changelog)
install(FILES ${brindle_data}/copyright ${brindle_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brindle)

# --- Debian package ------------------------------------------------------
#
# A package manager updates the packaged program, so the package must come
# from a build without a self-update endpoint; CPack refuses otherwise (see
# cmake/PackagingCheck.cmake). The menu and icon caches are refreshed by
# Debian's own triggers (desktop-file-utils, hicolor-icon-theme), so the
# package brings no maintainer scripts of its own; the only ones are the
# ldconfig calls CPack adds to any package that ships a shared object, which
# do nothing here (the window module lives in a private folder and is loaded
# by its path).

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
# The page's own typeface covers only Latin; Devanagari, Arabic and Urdu
# (Nastaliq) come from fonts-noto-core, Japanese and Korean from
# fonts-noto-cjk, emoji from fonts-noto-color-emoji. Without them those
# texts, and those languages' names in the language list, show as empty boxes.
# tests/fonts/cover_texts.mjs reads this line and checks that these fonts
# cover every text; tools/dev.sh installs the same packages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Read by cmake/PackagingCheck.cmake when cpack runs.
set(CPACK_BRINDLE_UPDATE_ENDPOINT "${BRINDLE_UPDATE_ENDPOINT}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagingCheck.cmake)

include(CPack)
