# The Material 3 colour-scheme port (no Qt). Included by app/CMakeLists.txt and
# tests/unit/CMakeLists.txt, which add ${VELLIX_MATERIAL_SOURCES} to a target.
set(VELLIX_MATERIAL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Cam16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Contrast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HctSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TonalPalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TonalSpot.cpp
)

# The results must equal the JavaScript library's bit for bit, so no fused
# multiply-add may change the rounding of an expression.
if(NOT MSVC)
  set_source_files_properties(${VELLIX_MATERIAL_SOURCES} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
endif()
