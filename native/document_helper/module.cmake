# The document helper: its own executable, beside quarn, that draws thumbnails (poppler,
# pango and cairo) and makes spreadsheet previews (LibreOffice, run without a display).
pkg_check_modules(POPPLER_GLIB REQUIRED IMPORTED_TARGET poppler-glib)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo)
add_executable(quarn-document-helper
  ${CMAKE_SOURCE_DIR}/native/document_helper/main.cpp
  ${CMAKE_SOURCE_DIR}/native/document_helper/flat_sheets.cpp
  ${CMAKE_SOURCE_DIR}/native/document_helper/office_conversion.cpp
  ${CMAKE_SOURCE_DIR}/native/document_helper/package_links.cpp
  ${CMAKE_SOURCE_DIR}/native/document_helper/thumbnails.cpp)
target_link_libraries(quarn-document-helper PRIVATE quarn_core PkgConfig::POPPLER_GLIB PkgConfig::PANGOCAIRO)
# The app, the test host and the tests find the helper beside themselves; those targets
# are made after the modules, so the dependency is added at the end of the configuration.
cmake_language(DEFER CALL add_dependencies quarn quarn-document-helper)
cmake_language(DEFER CALL add_dependencies quarn-test-host quarn-document-helper)
cmake_language(DEFER CALL add_dependencies quarn_tests quarn-document-helper)
