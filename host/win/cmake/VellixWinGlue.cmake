# Shared by the standalone build of host/win and by the product build on Windows.
set(VELLIX_WIN_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
get_filename_component(VELLIX_WIN_DIR "${VELLIX_WIN_DIR}" ABSOLUTE)

# vellix_win_api_level(<target>): Windows 10 headers, wide-character API.
function(vellix_win_api_level target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0A00 WINVER=0x0A00)
endfunction()

# vellix_add_win_glue(<target>): the plain Win32 part as a static library (no Qt).
function(vellix_add_win_glue target)
  set(dir "${VELLIX_WIN_DIR}/native")
  add_library(${target} STATIC
    ${dir}/WinCom.cpp ${dir}/WinCom.h
    ${dir}/WinCommandLine.cpp ${dir}/WinCommandLine.h
    ${dir}/WinConsole.cpp ${dir}/WinConsole.h
    ${dir}/WinMessages.cpp ${dir}/WinMessages.h
    ${dir}/WinPlacement.cpp ${dir}/WinPlacement.h
    ${dir}/WinTitleBar.cpp ${dir}/WinTitleBar.h)
  target_include_directories(${target} PUBLIC "${VELLIX_WIN_DIR}")
  # Private: the program that links the glue (Qt's code among it) keeps its own Windows macros.
  vellix_win_api_level(${target})
  target_link_libraries(${target} PUBLIC ole32 shell32 shcore dwmapi advapi32 user32)
  if(MSVC)
    target_compile_options(${target} PRIVATE /utf-8)
  endif()
endfunction()

# vellix_add_win_resources(<target> <icon-dir>): icon, version block and manifest from vellix.rc.
# <icon-dir> holds vellix.ico (see VellixIcon.cmake).
function(vellix_add_win_resources target icon_dir)
  set(rc "${VELLIX_WIN_DIR}/vellix.rc")
  target_sources(${target} PRIVATE "${rc}")
  # Source properties are per directory: put them where the target lives.
  set_source_files_properties("${rc}" TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${icon_dir}/vellix.ico;${VELLIX_WIN_DIR}/vellix.manifest"
    INCLUDE_DIRECTORIES "${icon_dir};${VELLIX_WIN_DIR}")
  if(MSVC)
    # The manifest comes from vellix.rc; the linker must not add a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
