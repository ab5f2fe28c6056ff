# Checks the rasteriser: a good drawing becomes a picture of the asked size, and every
# kind of bad input stops it with exit code 1, one "rasterize: " line and no output file.
#   cmake -DRASTERIZE=<tool> -DFIXTURES=<dir> -DWORK=<scratch dir> -P rasterize_test.cmake

foreach(_var RASTERIZE FIXTURES WORK)
  if(NOT ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(_failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR _failures "${_failures} + 1")
endmacro()

# PNG: width and height are the big-endian words at bytes 16 and 20.
function(png_size file out_width out_height)
  file(READ ${file} _hex OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${_hex} 0 8 _w)
  string(SUBSTRING ${_hex} 8 8 _h)
  math(EXPR _w "0x${_w}")
  math(EXPR _h "0x${_h}")
  set(${out_width} ${_w} PARENT_SCOPE)
  set(${out_height} ${_h} PARENT_SCOPE)
endfunction()

# Good input, including an output folder that does not exist yet.
execute_process(COMMAND ${RASTERIZE} ${FIXTURES}/good.svg ${WORK}/new/dir/good.png 64 32
  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT (_rc EQUAL 0))
  fail("good.svg: exit code ${_rc}: ${_err}")
endif()
if(EXISTS ${WORK}/new/dir/good.png)
  png_size(${WORK}/new/dir/good.png _w _h)
  if(NOT (_w EQUAL 64 AND _h EQUAL 32))
    fail("good.svg: picture is ${_w}x${_h}, expected 64x32")
  endif()
else()
  fail("good.svg: no PNG written")
endif()
execute_process(COMMAND ${RASTERIZE} ${FIXTURES}/good.svg ${WORK}/good.jpg 30 30
  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT (_rc EQUAL 0))
  fail("good.svg to JPEG: exit code ${_rc}: ${_err}")
endif()
if(EXISTS ${WORK}/good.jpg)
  file(READ ${WORK}/good.jpg _magic LIMIT 3 HEX)
  if(NOT (_magic STREQUAL "ffd8ff"))
    fail("good.jpg is not a JPEG file (starts with ${_magic})")
  endif()
else()
  fail("good.svg: no JPEG written")
endif()

# Bad input: case name | source | output | width | height | expected words in the message
set(_cases
  "missing file|does_not_exist.svg|out.png|10|10|cannot read"
  "empty file|empty.svg|out.png|10|10|empty"
  "truncated XML|truncated.svg|out.png|10|10|well-formed"
  "not an SVG document|not_svg.svg|out.png|10|10|not a valid SVG"
  "reference to nothing|dangling_reference.svg|out.png|10|10|#missing"
  "text element|text.svg|out.png|10|10|paths"
  "clip path|clip_path.svg|out.png|10|10|clipPath"
  "zero width|good.svg|out.png|0|10|whole numbers"
  "width not a number|good.svg|out.png|ten|10|whole numbers"
  "huge height|good.svg|out.png|10|100000|whole numbers"
  "unknown output type|good.svg|out.gif|10|10|.png, .jpg"
)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _source)
  list(GET _fields 2 _output)
  list(GET _fields 3 _width)
  list(GET _fields 4 _height)
  list(GET _fields 5 _words)
  file(REMOVE ${WORK}/${_output})
  execute_process(COMMAND ${RASTERIZE} ${FIXTURES}/${_source} ${WORK}/${_output} ${_width} ${_height}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT (_rc EQUAL 1))
    fail("${_name}: exit code '${_rc}', expected 1 (stderr: ${_err})")
  endif()
  string(FIND "${_err}" "rasterize: " _at)
  if(NOT (_at EQUAL 0))
    fail("${_name}: message does not start with 'rasterize: ': ${_err}")
  endif()
  string(FIND "${_err}" "${_words}" _at)
  if(NOT (_at GREATER -1))
    fail("${_name}: message lacks '${_words}': ${_err}")
  endif()
  if(NOT (NOT EXISTS ${WORK}/${_output}))
    fail("${_name}: an output file was left behind")
  endif()
  if(NOT (NOT EXISTS ${WORK}/${_output}.part))
    fail("${_name}: a partial file was left behind")
  endif()
endforeach()

# Too few arguments.
execute_process(COMMAND ${RASTERIZE} ${FIXTURES}/good.svg RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT (_rc EQUAL 1))
  fail("one argument: exit code '${_rc}', expected 1")
endif()
string(FIND "${_err}" "usage:" _at)
if(NOT (_at GREATER -1))
  fail("one argument: no usage line: ${_err}")
endif()

if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} check(s) failed")
endif()
