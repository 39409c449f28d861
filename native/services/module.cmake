# Secret store (Secret Service through libsecret) and the network probe (libcurl).
if(NOT TARGET PkgConfig::LIBSECRET)
  pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
endif()
if(NOT TARGET PkgConfig::LIBCURL)
  pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
endif()
target_link_libraries(quarn_core PUBLIC PkgConfig::LIBSECRET PkgConfig::LIBCURL)

# Secret store tests: their own executable, run inside a private D-Bus session with an
# unlocked keyring (see native/tests/secrets/run-with-keyring.sh), plus one process per
# case without any usable session bus.
find_package(GTest REQUIRED)
file(GLOB QUARN_SECRET_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/tests/secrets/*.cpp)
add_executable(quarn_secret_tests ${QUARN_SECRET_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/native/tests/test_support.cpp)
target_link_libraries(quarn_secret_tests PRIVATE quarn_core GTest::gtest GTest::gtest_main)
set(QUARN_KEYRING_RUNNER ${CMAKE_SOURCE_DIR}/native/tests/secrets/run-with-keyring.sh)
add_test(NAME secret_store
  COMMAND ${QUARN_KEYRING_RUNNER} $<TARGET_FILE:quarn_secret_tests>
          --gtest_filter=SecretStore.*)
# Locks the keyring's login collection: its own keyring.
add_test(NAME secret_store_locked
  COMMAND ${QUARN_KEYRING_RUNNER} $<TARGET_FILE:quarn_secret_tests>
          --gtest_filter=SecretStoreLocked.*)
set(QUARN_SECRET_TESTS secret_store secret_store_locked)
foreach(case IN ITEMS NothingListensOnTheBus TheBusNeverAnswers)
  add_test(NAME secret_store_without_service.${case}
    COMMAND $<TARGET_FILE:quarn_secret_tests> --gtest_filter=SecretStoreWithoutService.${case})
  list(APPEND QUARN_SECRET_TESTS secret_store_without_service.${case})
endforeach()
set_tests_properties(${QUARN_SECRET_TESTS} PROPERTIES TIMEOUT 120)

# Desktop opener and notifications (GIO, D-Bus) and the HTTP plug-in's client (libcurl).
if(NOT TARGET PkgConfig::GIO)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
endif()
target_link_libraries(quarn_core PUBLIC PkgConfig::GIO)
