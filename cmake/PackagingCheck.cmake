# Run by cpack before it packs. A Debian package is updated by the package
# manager; a program built with a self-update endpoint would also replace
# itself, and would carry the brindle.install marker into /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_BRINDLE_UPDATE_ENDPOINT STREQUAL "")
  message(FATAL_ERROR
    "The Debian package needs a build without self-update: configure it with "
    "-DBRINDLE_UPDATE_ENDPOINT= (this build updates from ${CPACK_BRINDLE_UPDATE_ENDPOINT}).")
endif()
