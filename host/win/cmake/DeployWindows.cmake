# Copies the built product into DEPLOY_DIR and adds Qt's runtime with windeployqt.
#   OUTPUT_DIR  where the build laid out vellix.exe and data/ (VELLIX_OUTPUT_DIR)
#   DEPLOY_DIR  the folder to (re)create
#   WINDEPLOYQT windeployqt.exe;  QML_DIR the application's QML (for its imports)
foreach(var OUTPUT_DIR DEPLOY_DIR WINDEPLOYQT QML_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "DeployWindows.cmake: ${var} is not set")
  endif()
endforeach()
foreach(required "${OUTPUT_DIR}/vellix.exe" "${OUTPUT_DIR}/data/app.so")
  if(NOT EXISTS "${required}")
    message(FATAL_ERROR "${required} is missing: build the project first")
  endif()
endforeach()

file(REMOVE_RECURSE "${DEPLOY_DIR}")
file(MAKE_DIRECTORY "${DEPLOY_DIR}")
# The program, the DLLs the build placed next to it (vcpkg copies its libraries there), and
# data/ with the application library, its assets and its QML modules with plug-ins (data/qml).
file(GLOB _top "${OUTPUT_DIR}/*.exe" "${OUTPUT_DIR}/*.dll")
file(COPY ${_top} DESTINATION "${DEPLOY_DIR}")
file(COPY "${OUTPUT_DIR}/data" DESTINATION "${DEPLOY_DIR}")

set(_mode --release)
if(BUILD_TYPE STREQUAL "Debug")
  set(_mode --debug)
endif()

function(_deploy binary)
  execute_process(
    COMMAND "${WINDEPLOYQT}" ${_mode} --qmldir "${QML_DIR}" --dir "${DEPLOY_DIR}"
            --no-translations "${binary}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windeployqt failed for ${binary}")
  endif()
endfunction()

_deploy("${DEPLOY_DIR}/vellix.exe")
# The application library's own Qt modules (Svg, Network, Quick Controls, ...) go next to the
# program, where Windows looks for them. windeployqt is documented for .exe and .dll files, so
# it reads a copy named like a DLL.
set(_scratch "${DEPLOY_DIR}/.app-scan")
file(MAKE_DIRECTORY "${_scratch}")
file(COPY_FILE "${DEPLOY_DIR}/data/app.so" "${_scratch}/app.dll")
_deploy("${_scratch}/app.dll")
file(REMOVE_RECURSE "${_scratch}")
# The web module's plug-in (data/qml/Zelora/Web, copied with data/ above) is the only part that
# links Qt WebEngine: its Qt libraries and the web engine's process and resources go next to the
# program too. app.so does not link them, so the scan above may not bring them all.
file(GLOB _web_plugins "${DEPLOY_DIR}/data/qml/Zelora/Web/*.dll")
if(NOT _web_plugins)
  message(FATAL_ERROR "data/qml/Zelora/Web has no plug-in: build the zelora_web target first")
endif()
foreach(_plugin IN LISTS _web_plugins)
  _deploy("${_plugin}")
endforeach()
message(STATUS "Deployed to ${DEPLOY_DIR}")
