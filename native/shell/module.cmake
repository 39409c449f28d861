# The built-in configuration (config/): plain C++ compiled into quarn_core, with Brotli
# and OpenSSL for the web asset table.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
find_package(OpenSSL REQUIRED)
file(GLOB QUARN_CONFIG_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/*.cpp)
list(FILTER QUARN_CONFIG_SOURCES EXCLUDE REGEX "/web_asset_tool\\.cpp$")
target_sources(quarn_core PRIVATE ${QUARN_CONFIG_SOURCES})
target_include_directories(quarn_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quarn_core PUBLIC PkgConfig::BROTLI OpenSSL::Crypto)

# The loopback server of library media (native/shell/media_server.cpp).
target_link_libraries(quarn_core PUBLIC PkgConfig::HTTPLIB)
