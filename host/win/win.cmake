# Included at the end of the root CMakeLists.txt, after the `vellix` target exists.
# On Windows: the host glue, the resources (icon, version block, manifest) and the GUI
# subsystem for vellix.exe. On Linux with tests on: the same glue cross-built with mingw-w64 and
# checked under Wine by CTest (label "windows").
include_guard(GLOBAL)
set(_vellix_win_dir "${CMAKE_CURRENT_LIST_DIR}")

if(WIN32)
  if(NOT TARGET vellix)
    message(FATAL_ERROR "host/win/win.cmake must be included after the vellix target is defined")
  endif()
  enable_language(RC)
  include("${_vellix_win_dir}/cmake/VellixWinGlue.cmake")
  include("${_vellix_win_dir}/cmake/VellixIcon.cmake")

  vellix_add_win_glue(vellix_win_glue)
  vellix_warnings(vellix_win_glue)

  # HostWin.cpp asks Qt's font database to reload (private API, see there).
  if(NOT TARGET Qt6::GuiPrivate)
    find_package(Qt6 REQUIRED COMPONENTS GuiPrivate)
  endif()
  target_sources(vellix PRIVATE "${_vellix_win_dir}/HostWin.cpp" "${_vellix_win_dir}/HostWin.h")
  target_include_directories(vellix PRIVATE "${_vellix_win_dir}")
  target_link_libraries(vellix PRIVATE vellix_win_glue Qt6::GuiPrivate)

  vellix_make_icon("${CMAKE_BINARY_DIR}/host/win-resources" "${CMAKE_SOURCE_DIR}")
  add_custom_target(vellix_icon DEPENDS "${VELLIX_ICON_FILE}")
  add_dependencies(vellix vellix_icon)
  vellix_add_win_resources(vellix "${CMAKE_BINARY_DIR}/host/win-resources")
  set_target_properties(vellix PROPERTIES WIN32_EXECUTABLE ON)

  # Lays out a runnable copy: vellix.exe, data/app.so, data/assets and Qt's runtime.
  include("${_vellix_win_dir}/cmake/VellixWinDeploy.cmake")

elseif(VELLIX_BUILD_TESTS AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  set(_cross_dir "${CMAKE_BINARY_DIR}/win-cross")
  add_test(NAME win_cross_build
           COMMAND "${CMAKE_COMMAND}"
                   "-DSOURCE_DIR=${_vellix_win_dir}"
                   "-DBINARY_DIR=${_cross_dir}"
                   "-DTOOLCHAIN=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
                   "-DGENERATOR=${CMAKE_GENERATOR}"
                   "-DWARNINGS_AS_ERRORS=${VELLIX_WARNINGS_AS_ERRORS}"
                   "-DQT_INCLUDE_DIR=${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}"
                   "-DQT_VERSION=${Qt6_VERSION}"
                   -P "${_vellix_win_dir}/cmake/CrossBuild.cmake")
  set_tests_properties(win_cross_build PROPERTIES
    FIXTURES_SETUP vellix_win_cross LABELS windows TIMEOUT 900)

  # The cross build's own tests: Wine fixtures, the glue's checks, the resources.
  add_test(NAME win_cross_tests
           COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${_cross_dir}" --output-on-failure
                   --no-tests=error -j2)
  set_tests_properties(win_cross_tests PROPERTIES
    FIXTURES_REQUIRED vellix_win_cross LABELS windows TIMEOUT 900)
endif()
