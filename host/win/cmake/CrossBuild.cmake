# Configures and builds host/win for Windows with mingw-w64 (a CTest step of the Linux build).
foreach(var SOURCE_DIR BINARY_DIR TOOLCHAIN GENERATOR)
  if(NOT ${var})
    message(FATAL_ERROR "CrossBuild.cmake: ${var} is not set")
  endif()
endforeach()

find_program(_mingw_cxx x86_64-w64-mingw32-g++-posix)
if(NOT _mingw_cxx)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix not found: run scripts/bootstrap "
                      "(scripts/packages/windows.txt)")
endif()

set(_werror OFF)
if(WARNINGS_AS_ERRORS)
  set(_werror ON)
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
          "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
          "-DVELLIX_WARNINGS_AS_ERRORS=${_werror}"
          "-DVELLIX_QT_INCLUDE_DIR=${QT_INCLUDE_DIR}" "-DVELLIX_QT_VERSION=${QT_VERSION}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the mingw-w64 build of host/win failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" -j2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building host/win with mingw-w64 failed")
endif()
