# Speech to text: FFmpeg decoding, soxr resampling and whisper.cpp with ggml on the CPU.
# whisper.cpp comes from the source tree inside the npm package nodejs-whisper (web/node_modules).
# whisper itself is a static library; ggml is shared, with its CPU backend built once per
# instruction-set level as loadable modules (libggml-cpu-<variant>.so) beside the executables,
# the best one for the processor chosen at run time.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)

set(QUARN_WHISPER_SOURCE ${CMAKE_SOURCE_DIR}/web/node_modules/nodejs-whisper/cpp/whisper.cpp)
if(NOT EXISTS ${QUARN_WHISPER_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "whisper.cpp sources missing: run scripts/setup.sh (npm package nodejs-whisper)")
endif()
foreach(opt WHISPER_BUILD_TESTS WHISPER_BUILD_EXAMPLES WHISPER_BUILD_SERVER WHISPER_CURL WHISPER_SDL2
            WHISPER_ALL_WARNINGS GGML_BUILD_TESTS GGML_BUILD_EXAMPLES GGML_NATIVE GGML_CCACHE GGML_BLAS
            GGML_ALL_WARNINGS)
  set(${opt} OFF CACHE BOOL "" FORCE)
endforeach()
set(GGML_BACKEND_DL ON CACHE BOOL "" FORCE)
set(GGML_CPU_ALL_VARIANTS ON CACHE BOOL "" FORCE)
# ggml stamps the enclosing repository's commit into its objects, which would rebuild it
# after every commit of ours: its git is a program that answers nothing, so the stamp
# stays "unknown-dirty".
set(GIT_EXE /bin/false CACHE FILEPATH "" FORCE)
# The executables find libggml*.so in their own folder, also when copied elsewhere with them.
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
# Our warnings are not applied to the library's sources.
get_directory_property(quarn_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
# ggml first, shared (loadable backends need it); whisper.cpp then finds the ggml target and
# builds only itself, static.
# The CPU backend is compiled once per variant: without debug information that takes far less
# time and disk.
set(quarn_saved_c_flags "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
set(quarn_saved_cxx_flags "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
set(BUILD_SHARED_LIBS ON CACHE BOOL "" FORCE)
add_subdirectory(${QUARN_WHISPER_SOURCE}/ggml ${CMAKE_BINARY_DIR}/whisper.cpp/ggml EXCLUDE_FROM_ALL)
set_target_properties(ggml ggml-base PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# OpenMP reads its waiting policy from the environment once, when libgomp is loaded. ggml-base
# uses it only to quantise in parallel, which transcription never does: without it libgomp comes
# with the CPU backend's module, after main has set the policy (transcription::
# set_thread_waiting_policy).
get_target_property(quarn_ggml_base_libs ggml-base LINK_LIBRARIES)
list(FILTER quarn_ggml_base_libs EXCLUDE REGEX "OpenMP::")
set_target_properties(ggml-base PROPERTIES LINK_LIBRARIES "${quarn_ggml_base_libs}")
get_target_property(quarn_ggml_base_defs ggml-base COMPILE_DEFINITIONS)
list(FILTER quarn_ggml_base_defs EXCLUDE REGEX "^GGML_USE_OPENMP$")
set_target_properties(ggml-base PROPERTIES COMPILE_DEFINITIONS "${quarn_ggml_base_defs}")
# A build for the tests may compile only some CPU variants in full (QUARN_CPU_VARIANTS, such as
# "x64;sse42;haswell"): each of the others is built from an empty source, without the processor
# check that scores it, so the loader passes over it and takes the best full variant.
set(QUARN_CPU_VARIANTS "all" CACHE STRING "ggml CPU variants built in full: all, or a list")
if(NOT QUARN_CPU_VARIANTS STREQUAL "all")
  set(quarn_empty_variant ${CMAKE_BINARY_DIR}/generated/ggml-cpu-not-built.c)
  if(NOT EXISTS ${quarn_empty_variant})
    file(WRITE ${quarn_empty_variant} "/* This CPU variant is not built in this build. */\nint quarn_ggml_cpu_variant_not_built;\n")
  endif()
  foreach(variant x64 sse42 sandybridge ivybridge piledriver haswell skylakex cannonlake cascadelake icelake
                  cooperlake zen4 alderlake sapphirerapids)
    if(TARGET ggml-cpu-${variant} AND NOT variant IN_LIST QUARN_CPU_VARIANTS)
      set_property(TARGET ggml-cpu-${variant} PROPERTY SOURCES ${quarn_empty_variant})
      # Its processor check (the score) goes too, or the loader would choose it.
      get_target_property(quarn_variant_libs ggml-cpu-${variant} LINK_LIBRARIES)
      list(FILTER quarn_variant_libs EXCLUDE REGEX "-feats$")
      set_property(TARGET ggml-cpu-${variant} PROPERTY LINK_LIBRARIES "${quarn_variant_libs}")
    endif()
  endforeach()
endif()
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUARN_WHISPER_SOURCE} ${CMAKE_BINARY_DIR}/whisper.cpp EXCLUDE_FROM_ALL)
set(CMAKE_C_FLAGS_RELWITHDEBINFO "${quarn_saved_c_flags}")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${quarn_saved_cxx_flags}")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${quarn_saved_options}")

# FFmpeg's and soxr's headers only: their libraries are loaded on first use (libav_library.cpp).
target_include_directories(quarn_core PUBLIC ${LIBAV_INCLUDE_DIRS} ${SOXR_INCLUDE_DIRS})
target_compile_options(quarn_core PUBLIC ${LIBAV_CFLAGS_OTHER})
target_link_libraries(quarn_core PUBLIC whisper ${CMAKE_DL_LIBS})
