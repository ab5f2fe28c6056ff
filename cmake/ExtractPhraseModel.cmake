# Writes the JSON table of BudouX's Japanese phrase model, which the npm package ships as a
# TypeScript module ("export const model: ... = {...};"), to a file of its own.
#   cmake -DINPUT=<ja.ts> -DOUTPUT=<ja.json> -P ExtractPhraseModel.cmake
foreach(_v INPUT OUTPUT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "ExtractPhraseModel.cmake: ${_v} is required")
  endif()
endforeach()

file(READ "${INPUT}" _source)
string(FIND "${_source}" "= {" _start)
if(_start EQUAL -1)
  message(FATAL_ERROR "${INPUT}: no model table found")
endif()
math(EXPR _start "${_start} + 2")
string(SUBSTRING "${_source}" ${_start} -1 _table)
string(STRIP "${_table}" _table)
string(REGEX REPLACE ";$" "" _table "${_table}")
string(JSON _type ERROR_VARIABLE _error TYPE "${_table}")
if(_error OR NOT _type STREQUAL "OBJECT")
  message(FATAL_ERROR "${INPUT}: the model table is not a JSON object (${_error})")
endif()
file(WRITE "${OUTPUT}" "${_table}")
