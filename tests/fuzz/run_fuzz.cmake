# Configures and builds one fuzz target with clang in its own build tree, then runs it for a
# bounded time from a copy of its committed seed corpus. Any crash or sanitizer report fails.
#   cmake -DTARGET=<name> -DSOURCE=<dir> -DBUILD=<dir> -DVELLIX_SOURCE_DIR=... -DVELLIX_GENERATED_DIR=...
#         -DCLANGXX=<clang++> -DSECONDS=<n> -P run_fuzz.cmake
foreach(_v TARGET SOURCE BUILD VELLIX_SOURCE_DIR VELLIX_GENERATED_DIR CLANGXX SECONDS)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "run_fuzz.cmake: ${_v} is required")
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
  message(FATAL_ERROR "building the fuzz target failed")
endif()

# The committed seeds stay as they are; the run grows its own copy.
set(_work ${BUILD}/corpus-run)
file(REMOVE_RECURSE ${_work})
file(MAKE_DIRECTORY ${_work})
file(GLOB _seeds ${SOURCE}/corpus/*)
file(COPY ${_seeds} DESTINATION ${_work})
set(ENV{ASAN_OPTIONS} "detect_leaks=1:abort_on_error=0")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
set(ENV{QT_QPA_PLATFORM} "offscreen")
execute_process(
  COMMAND ${BUILD}/${TARGET} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix=${BUILD}/ ${_work}
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} found a failure (exit ${_rc}); the input is in ${BUILD}/")
endif()
