# The Windows build's libraries, made by tools/windows/deps.sh from Debian's
# source packages (ICU, libsodium) or taken from Debian as they are
# (GoogleTest's sources, nlohmann-json's headers).
set(BRINDLE_WINDOWS_DEPS "" CACHE PATH "The prefix tools/windows/deps.sh filled")
if(NOT EXISTS "${BRINDLE_WINDOWS_DEPS}/stamp")
  message(FATAL_ERROR "BRINDLE_WINDOWS_DEPS must name a prefix made by tools/windows/deps.sh")
endif()
set(deps_include ${BRINDLE_WINDOWS_DEPS}/include)
set(deps_lib ${BRINDLE_WINDOWS_DEPS}/lib)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${deps_include}/nlohmann/..)

# ICU, static, with its data compiled in (libsicudt holds icudt72_dat).
add_library(ICU::data STATIC IMPORTED)
set_target_properties(ICU::data PROPERTIES IMPORTED_LOCATION ${deps_lib}/libsicudt.a)
add_library(ICU::uc STATIC IMPORTED)
set_target_properties(ICU::uc PROPERTIES
  IMPORTED_LOCATION ${deps_lib}/libsicuuc.a
  INTERFACE_INCLUDE_DIRECTORIES ${deps_include}
  INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
  INTERFACE_LINK_LIBRARIES "ICU::data;advapi32")
add_library(ICU::i18n STATIC IMPORTED)
set_target_properties(ICU::i18n PROPERTIES
  IMPORTED_LOCATION ${deps_lib}/libsicuin.a
  INTERFACE_LINK_LIBRARIES ICU::uc)

add_library(sodium STATIC IMPORTED)
set_target_properties(sodium PROPERTIES
  IMPORTED_LOCATION ${deps_lib}/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${deps_include}
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
  INTERFACE_LINK_LIBRARIES advapi32)

# The programs carry their C and C++ runtimes: nothing beside the .exe but
# what Windows itself has.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# Wine runs the tests, each build folder in a prefix of its own.
set(BRINDLE_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
configure_file(${PROJECT_SOURCE_DIR}/tools/windows/wine-run.sh.in
               ${PROJECT_BINARY_DIR}/wine-run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)

# What needs the web engine, the GTK host, the page's build with glib and
# the benchmarks stay out of this build.
set(BRINDLE_WINDOW OFF CACHE BOOL "" FORCE)
set(BRINDLE_BENCH OFF CACHE BOOL "" FORCE)
