# CTest registration of the host/win checks. Under a cross build the test programs run in a
# private Wine prefix inside the build tree (see tests/wine/); on Windows they run directly.
set(_wine_dir "${VELLIX_WIN_DIR}/tests/wine")
set(_timeout 120)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME win_wine_setup COMMAND sh "${_wine_dir}/wine-prefix.sh" setup "${VELLIX_WINE_PREFIX}")
  add_test(NAME win_wine_stop COMMAND sh "${_wine_dir}/wine-prefix.sh" stop "${VELLIX_WINE_PREFIX}")
  # The first start of a new prefix takes a while; later runs reuse it.
  set_tests_properties(win_wine_setup PROPERTIES FIXTURES_SETUP vellix_wine TIMEOUT 300 LABELS windows)
  set_tests_properties(win_wine_stop PROPERTIES FIXTURES_CLEANUP vellix_wine TIMEOUT 60 LABELS windows)
  # Paths handed to a Windows program: Wine shows the Linux root as drive Z:.
  set(_win_path_prefix "Z:")
else()
  set(_win_path_prefix "")
endif()

foreach(group args console com placement theme messages window)
  add_test(NAME win_${group} COMMAND vellix_win_tests ${group})
endforeach()
add_test(NAME win_resources_runtime
         COMMAND vellix_win_tests resources "${_win_path_prefix}$<TARGET_FILE:vellix_resource_probe>")

set(_wine_tests win_args win_console win_com win_placement win_theme win_messages win_window
                win_resources_runtime)
set_tests_properties(${_wine_tests} PROPERTIES TIMEOUT ${_timeout} LABELS windows)
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(${_wine_tests} PROPERTIES FIXTURES_REQUIRED vellix_wine)

  # The window's place at 96 to 168 DPI, through Wine's display DPI setting. That setting is
  # shared by the prefix, so the tests that read the DPI take turns.
  add_test(NAME win_dpi_scales COMMAND vellix_win_tests dpi)
  set_tests_properties(win_dpi_scales PROPERTIES
    TIMEOUT ${_timeout} LABELS windows FIXTURES_REQUIRED vellix_wine)
  set_tests_properties(win_dpi_scales win_placement win_window PROPERTIES RESOURCE_LOCK wine_display_dpi)

  # The harness itself: a test program that crashes must come out red, quickly.
  add_test(NAME win_crash_is_red
           COMMAND "${CMAKE_COMMAND}" "-DRUNNER=${_wine_dir}/run-test.sh"
                   "-DPREFIX=${VELLIX_WINE_PREFIX}" "-DPROGRAM=$<TARGET_FILE:vellix_win_tests>"
                   -P "${VELLIX_WIN_DIR}/cmake/CheckCrashIsRed.cmake")
  set_tests_properties(win_crash_is_red PROPERTIES
    TIMEOUT 60 LABELS windows FIXTURES_REQUIRED vellix_wine)
endif()

# The resources, read statically from the executable (no Wine needed).
# Debian's own Python, which has python3-pefile (another python3 may come first on PATH).
find_program(VELLIX_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VELLIX_PYTHON3 NAMES python3 python)
add_test(NAME win_resources_static
         COMMAND "${VELLIX_PYTHON3}" "${VELLIX_WIN_DIR}/tests/check_resources.py"
                 "$<TARGET_FILE:vellix_resource_probe>")
set_tests_properties(win_resources_static PROPERTIES TIMEOUT 60 LABELS windows)
