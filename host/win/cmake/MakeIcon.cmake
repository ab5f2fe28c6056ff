# Builds vellix.ico from the project's icon artwork.
#   cmake -DSVG=<icon.svg> -DOUT=<vellix.ico> -DMAGICK=<convert|magick> [-DRSVG=<rsvg-convert>] -P MakeIcon.cmake
# Without the artwork (SVG empty or missing) it draws a plain placeholder, in the build tree only.
cmake_minimum_required(VERSION 3.25)

foreach(var OUT MAGICK)
  if(NOT ${var})
    message(FATAL_ERROR "MakeIcon.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
set(_png "${OUT}.256.png")
set(_sizes 256,128,64,48,40,32,24,20,16)

if(SVG AND EXISTS "${SVG}")
  if(RSVG)
    execute_process(COMMAND "${RSVG}" --width=256 --height=256 --keep-aspect-ratio
                            --background-color=none --output "${_png}" "${SVG}"
                    RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  else()
    execute_process(COMMAND "${MAGICK}" -background none -density 384 "${SVG}"
                            -resize 256x256 -gravity center -extent 256x256 "PNG32:${_png}"
                    RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not rasterise ${SVG}: ${_err}")
  endif()
else()
  # Placeholder until the artwork exists: a green rounded square with a white "Z".
  execute_process(COMMAND "${MAGICK}" -size 256x256 xc:none
                          -fill "#2e7d32" -draw "roundrectangle 8,8 247,247 48,48"
                          -stroke white -strokewidth 28 -fill none
                          -draw "polyline 72,72 184,72 72,184 184,184"
                          "PNG32:${_png}"
                  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not draw the placeholder icon: ${_err}")
  endif()
endif()

execute_process(COMMAND "${MAGICK}" "${_png}" -define icon:auto-resize=${_sizes} "${OUT}"
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
file(REMOVE "${_png}")
if(NOT _rc EQUAL 0 OR NOT EXISTS "${OUT}")
  message(FATAL_ERROR "Could not write ${OUT}: ${_err}")
endif()
