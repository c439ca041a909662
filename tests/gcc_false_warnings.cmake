# GCC 12 and later warn falsely at -O3 (-Wrestrict, -Wstringop-overflow) about std::string and
# std::fill code they inline into these test files from the standard library; the two warnings
# are off for these files alone, so that a Release build with warnings as errors passes.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/core/spawn_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/random_play_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ranking/file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainfrm/xvfb_main.cpp
    PROPERTIES COMPILE_OPTIONS "-Wno-restrict;-Wno-stringop-overflow")
endif()
