# Fuzz targets: one harness per *_fuzz.cpp in this folder, each with its seed corpus in
# corpus/<name>/. The usual build replays every corpus through a plain main as a test, so a
# finding kept there stays fixed. With clang and -DQUARN_FUZZ=ON (the library then built
# with -fsanitize=fuzzer-no-link,address,undefined) each harness is a libFuzzer executable
# quarn-fuzz-<name>; scripts/fuzz.sh builds and runs them.
set(QUARN_FUZZ_DIR ${CMAKE_SOURCE_DIR}/native/tests/fuzz)
file(GLOB QUARN_FUZZ_HARNESSES CONFIGURE_DEPENDS ${QUARN_FUZZ_DIR}/*_fuzz.cpp)
foreach(harness IN LISTS QUARN_FUZZ_HARNESSES)
  get_filename_component(name ${harness} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  string(REPLACE "_" "-" dashed ${name})
  if(QUARN_FUZZ)
    add_executable(quarn-fuzz-${dashed} ${harness})
    target_link_libraries(quarn-fuzz-${dashed} PRIVATE quarn_core)
    target_compile_options(quarn-fuzz-${dashed} PRIVATE -fsanitize=fuzzer)
    target_link_options(quarn-fuzz-${dashed} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(quarn-fuzz-replay-${dashed} ${harness} ${QUARN_FUZZ_DIR}/replay_main.cpp)
    target_link_libraries(quarn-fuzz-replay-${dashed} PRIVATE quarn_core)
    add_test(NAME FuzzCorpus.${name} COMMAND quarn-fuzz-replay-${dashed} ${QUARN_FUZZ_DIR}/corpus/${name})
    set_tests_properties(FuzzCorpus.${name} PROPERTIES TIMEOUT 300)
  endif()
endforeach()
