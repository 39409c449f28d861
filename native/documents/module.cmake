# Image metadata: PNG, JPEG and WebP decoders.
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp)
target_link_libraries(quarn_core PUBLIC PkgConfig::LIBPNG PkgConfig::LIBJPEG PkgConfig::LIBWEBP)
