# The updater: manifest, minisign signatures (OpenSSL), https downloads (libcurl) and the
# application folder's replacement (libarchive).
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
if(NOT TARGET PkgConfig::LIBCURL)
  pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
endif()
find_package(OpenSSL REQUIRED)
file(GLOB QUARN_UPDATER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/updater/*.cpp)
target_sources(quarn_core PRIVATE ${QUARN_UPDATER_SOURCES})
target_link_libraries(quarn_core PUBLIC PkgConfig::LIBARCHIVE PkgConfig::LIBCURL OpenSSL::Crypto)
