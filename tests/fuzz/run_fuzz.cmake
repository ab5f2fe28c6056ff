# Builds the fuzz targets, or runs one of them.
#   Build: cmake -DBUILD=<dir> -DSOURCE=<tests/fuzz/project> -DVELLIX_SOURCE_DIR=... -DVELLIX_GENERATED_DIR=...
#                -DCLANGXX=<clang++> -P run_fuzz.cmake
#     configures and builds every target with clang in its own tree.
#   Run:   cmake -DBUILD=<dir> -DTARGET=<name> -DCORPUS=<dir> -DSECONDS=<n> -P run_fuzz.cmake
#     runs one built target for a bounded time from a copy of its committed seed corpus. Any
#     crash or sanitizer report fails.
if(NOT DEFINED BUILD)
  message(FATAL_ERROR "run_fuzz.cmake: BUILD is required")
endif()

if(NOT DEFINED TARGET)
  foreach(_v SOURCE VELLIX_SOURCE_DIR VELLIX_GENERATED_DIR CLANGXX)
    if(NOT DEFINED ${_v})
      message(FATAL_ERROR "run_fuzz.cmake: ${_v} is required to build")
    endif()
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja
      -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DVELLIX_SOURCE_DIR=${VELLIX_SOURCE_DIR} -DVELLIX_GENERATED_DIR=${VELLIX_GENERATED_DIR}
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz build failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j2 RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "building the fuzz targets failed")
  endif()
  return()
endif()

foreach(_v CORPUS SECONDS)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "run_fuzz.cmake: ${_v} is required to run")
  endif()
endforeach()
# The committed seeds stay as they are; the run grows its own copy.
set(_work ${BUILD}/corpus-${TARGET})
file(REMOVE_RECURSE ${_work})
file(MAKE_DIRECTORY ${_work})
file(GLOB _seeds ${CORPUS}/*)
file(COPY ${_seeds} DESTINATION ${_work})
set(ENV{ASAN_OPTIONS} "detect_leaks=1:abort_on_error=0")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
set(ENV{QT_QPA_PLATFORM} "offscreen")
execute_process(
  COMMAND ${BUILD}/${TARGET} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix=${BUILD}/${TARGET}- ${_work}
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} found a failure (exit ${_rc}); the input is in ${BUILD}/")
endif()
