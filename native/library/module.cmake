# sqlite-vec: the prebuilt vec0.so of the npm package, copied beside the executables.
set(QUARN_SQLITE_VEC_SOURCE ${CMAKE_SOURCE_DIR}/web/node_modules/sqlite-vec-linux-x64/vec0.so)
if(EXISTS ${QUARN_SQLITE_VEC_SOURCE})
  configure_file(${QUARN_SQLITE_VEC_SOURCE} ${CMAKE_BINARY_DIR}/vec0.so COPYONLY)
else()
  message(WARNING "vec0.so not found (run scripts/setup.sh): the embedding index will be unavailable")
endif()

# Embedding index benchmark: built and run by scripts/bench-embedding-index.sh only.
add_executable(quarn-embedding-bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/native/bench/embedding_bench.cpp)
target_link_libraries(quarn-embedding-bench PRIVATE quarn_core)
target_compile_options(quarn-embedding-bench PRIVATE -O2)

# ICU: Unicode case folding for word search (the casefold SQL function).
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(quarn_core PUBLIC PkgConfig::ICU_UC)
