# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer for every target of the
# tree. Any finding ends the test that made it: undefined behaviour does not recover, and the
# asan test preset sets the run-time options and the leak suppressions.
if(VELLIX_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "VELLIX_SANITIZE is for GCC or Clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis sees through the sanitizers' checks badly and reports moves of
  # std::optional<QString> as reading uninitialised memory; the normal build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
