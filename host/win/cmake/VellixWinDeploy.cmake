# `cmake --build <dir> --target vellix_deploy` lays out a runnable copy of the product in
# <build>/deploy: vellix.exe, data/app.so, data/assets/..., data/qml/Zelora/Web (the web module's
# plug-in) and Qt's runtime (windeployqt).
if(TARGET Qt6::windeployqt)
  set(_windeployqt "$<TARGET_FILE:Qt6::windeployqt>")
else()
  find_program(VELLIX_WINDEPLOYQT windeployqt
    HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin"
          "${QT6_INSTALL_PREFIX}/bin")
  if(NOT VELLIX_WINDEPLOYQT)
    message(WARNING "windeployqt not found: the vellix_deploy target will fail until it is")
    set(VELLIX_WINDEPLOYQT windeployqt)
  endif()
  set(_windeployqt "${VELLIX_WINDEPLOYQT}")
endif()

add_custom_target(vellix_deploy
  COMMAND "${CMAKE_COMMAND}"
          "-DOUTPUT_DIR=${VELLIX_OUTPUT_DIR}"
          "-DDEPLOY_DIR=${CMAKE_BINARY_DIR}/deploy"
          "-DWINDEPLOYQT=${_windeployqt}"
          "-DQML_DIR=${CMAKE_SOURCE_DIR}/app/qml"
          "-DBUILD_TYPE=$<CONFIG>"
          -P "${CMAKE_CURRENT_LIST_DIR}/DeployWindows.cmake"
  DEPENDS vellix
  COMMENT "Laying out vellix.exe, data/ and Qt's runtime in ${CMAKE_BINARY_DIR}/deploy"
  VERBATIM)
if(TARGET app)
  add_dependencies(vellix_deploy app)
endif()
if(TARGET zelora_web)
  add_dependencies(vellix_deploy zelora_web)
endif()
