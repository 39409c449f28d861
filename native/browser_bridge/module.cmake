# The browser extension's id, named in the host manifests' allowed origins. The default
# is the id of the test extension in native/tests/fixtures/extension; a release build
# sets the published extension's id.
set(QUARN_EXTENSION_ID "gmnbpbdedbfhkngchcppefojfffjogmg" CACHE STRING "Browser extension id (32 letters a to p)")
if(NOT QUARN_EXTENSION_ID MATCHES "^[a-p]+$")
  message(FATAL_ERROR "QUARN_EXTENSION_ID must be 32 letters a to p, not \"${QUARN_EXTENSION_ID}\"")
endif()
string(LENGTH "${QUARN_EXTENSION_ID}" QUARN_EXTENSION_ID_LENGTH)
if(NOT QUARN_EXTENSION_ID_LENGTH EQUAL 32)
  message(FATAL_ERROR "QUARN_EXTENSION_ID must be 32 letters a to p, not \"${QUARN_EXTENSION_ID}\"")
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/native/browser_bridge/native_messaging_registration.cpp
             APPEND PROPERTY COMPILE_DEFINITIONS QUARN_EXTENSION_ID="${QUARN_EXTENSION_ID}")
