# The product's name, maker and description for what is built around the
# program on Windows: its version resource and its installer. They are
# defined once, in host/config.hpp.in; the version is the project's.
#   BRINDLE_PRODUCT_NAME  BRINDLE_MAKER  BRINDLE_DESCRIPTION
file(READ ${PROJECT_SOURCE_DIR}/host/config.hpp.in brindle_config_text)
foreach(fact ProductName:PRODUCT_NAME Maker:MAKER Description:DESCRIPTION)
  string(REPLACE ":" ";" fact "${fact}")
  list(GET fact 0 constant)
  list(GET fact 1 variable)
  # Quoted in resource scripts and XML, so nothing that needs escaping there.
  if(NOT brindle_config_text MATCHES "k${constant} =[ \n]+\"([^\"<>&\\\\]+)\";")
    message(FATAL_ERROR "could not read k${constant} from host/config.hpp.in")
  endif()
  set(BRINDLE_${variable} "${CMAKE_MATCH_1}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/config.hpp.in)
