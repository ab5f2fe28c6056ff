# vellix_make_icon(<out-dir>): a rule producing <out-dir>/vellix.ico for vellix.rc.
# The artwork is app/assets/images/icon.svg; until it exists a placeholder is drawn instead.
# Sets VELLIX_ICON_FILE and VELLIX_ICON_FROM_ARTWORK in the caller's scope.
function(vellix_make_icon out_dir repo_root)
  if(CMAKE_HOST_WIN32)
    # Windows has its own convert.exe (a file system tool): only ImageMagick's magick will do.
    find_program(VELLIX_MAGICK NAMES magick REQUIRED)
  else()
    find_program(VELLIX_MAGICK NAMES magick convert-im6.q16 convert REQUIRED)
  endif()
  find_program(VELLIX_RSVG NAMES rsvg-convert)

  set(svg "${repo_root}/app/assets/images/icon.svg")
  set(ico "${out_dir}/vellix.ico")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MakeIcon.cmake")
  set(depends "${script}")
  if(EXISTS "${svg}")
    list(APPEND depends "${svg}")
    set(from_artwork ON)
  else()
    set(svg "")
    set(from_artwork OFF)
    message(STATUS "vellix.ico: ${repo_root}/app/assets/images/icon.svg not there yet, using a placeholder")
  endif()
  # Configure again once the artwork appears.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${repo_root}/app/assets/images")

  set(rsvg_arg "")
  if(VELLIX_RSVG)
    set(rsvg_arg "-DRSVG=${VELLIX_RSVG}")
  endif()
  add_custom_command(
    OUTPUT "${ico}"
    COMMAND "${CMAKE_COMMAND}" "-DSVG=${svg}" "-DOUT=${ico}" "-DMAGICK=${VELLIX_MAGICK}" ${rsvg_arg}
            -P "${script}"
    DEPENDS ${depends}
    COMMENT "Making vellix.ico"
    VERBATIM)
  set(VELLIX_ICON_FILE "${ico}" PARENT_SCOPE)
  set(VELLIX_ICON_FROM_ARTWORK ${from_artwork} PARENT_SCOPE)
endfunction()
