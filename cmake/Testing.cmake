find_package(Qt6 REQUIRED COMPONENTS Test)

# vellix_add_qt_test(<name> LABEL <unit|component|e2e> SOURCES ... [LIBS ...] [TIMEOUT s] [PROPERTIES ...])
# One Qt Test executable per area, run offscreen; any QML warning fails the test.
function(vellix_add_qt_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vellix_test_support ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    VELLIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELLIX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELLIX_OUTPUT_DIR="${VELLIX_OUTPUT_DIR}")
  vellix_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0;QTWEBENGINE_DISABLE_SANDBOX=1"
    ${T_PROPERTIES})
endfunction()
