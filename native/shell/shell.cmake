# The desktop application: GTK 3 + WebKitGTK 4.1, with the web pages embedded.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 ayatana-appindicator3-0.1)
enable_language(ASM)

# Build step of the web asset table: a small tool, built first, that compresses the built
# web application (web/dist) into a blob and writes the blob's index.
add_executable(quarn-web-assets ${CMAKE_SOURCE_DIR}/config/web_asset_tool.cpp
                                ${CMAKE_SOURCE_DIR}/config/web_asset_builder.cpp)
target_include_directories(quarn-web-assets PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/native)
target_link_libraries(quarn-web-assets PRIVATE PkgConfig::BROTLI OpenSSL::Crypto Threads::Threads)
set_target_properties(quarn-web-assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(QUARN_WEB_DIST ${CMAKE_SOURCE_DIR}/web/dist)
set(QUARN_ASSETS_OUT ${CMAKE_BINARY_DIR}/generated/web_assets)
file(GLOB_RECURSE QUARN_WEB_DIST_FILES CONFIGURE_DEPENDS ${QUARN_WEB_DIST}/*)
if(NOT QUARN_WEB_DIST_FILES)
  message(WARNING "web/dist is empty: build the web pages first (cd web && npx vite build)")
endif()
add_custom_command(
  OUTPUT ${QUARN_ASSETS_OUT}/web_assets_index.cpp ${QUARN_ASSETS_OUT}/web_assets_blob.S ${QUARN_ASSETS_OUT}/web_assets.bin
  COMMAND quarn-web-assets ${QUARN_WEB_DIST} ${QUARN_ASSETS_OUT}
  DEPENDS quarn-web-assets ${QUARN_WEB_DIST_FILES}
  COMMENT "Compressing the web pages into the asset table"
  VERBATIM)
set_source_files_properties(${QUARN_ASSETS_OUT}/web_assets_blob.S PROPERTIES
  OBJECT_DEPENDS ${QUARN_ASSETS_OUT}/web_assets.bin)

file(GLOB QUARN_SHELL_GTK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/*/*_gtk.cpp)
add_executable(quarn ${CMAKE_SOURCE_DIR}/native/shell/main.cpp ${QUARN_SHELL_GTK_SOURCES}
                     ${QUARN_ASSETS_OUT}/web_assets_index.cpp ${QUARN_ASSETS_OUT}/web_assets_blob.S)
target_link_libraries(quarn PRIVATE quarn_core PkgConfig::GTK)

# The desktop entry (native/shell/quarn.desktop.in) is installed by scripts/install-desktop-entry.sh.

# Anchor of the start-up benchmark, a bare WebKitGTK view: built and run by scripts/bench-startup.sh only.
add_executable(quarn-bare-view-bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/native/bench/bare_view_bench.cpp)
target_link_libraries(quarn-bare-view-bench PRIVATE PkgConfig::GTK)

# The GTK clipboard read back by another X client: built with the shell, run under Xvfb.
file(GLOB QUARN_GTK_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/tests/gtk/*_test.cpp)
add_executable(quarn_gtk_tests ${QUARN_GTK_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/native/documents/clipboard_gtk.cpp
                               ${CMAKE_SOURCE_DIR}/native/tests/test_support.cpp)
target_link_libraries(quarn_gtk_tests PRIVATE quarn_core PkgConfig::GTK GTest::gtest)
add_test(NAME clipboard_gtk COMMAND xvfb-run -a -s "-screen 0 640x480x24" $<TARGET_FILE:quarn_gtk_tests>)
set_tests_properties(clipboard_gtk PROPERTIES TIMEOUT 120)
