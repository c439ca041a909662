# The game core's tests: rules, keys, scoring, re-entrancy and a long randomized run.
add_executable(core_tests
  ${CMAKE_CURRENT_LIST_DIR}/core/support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/fall_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/blasts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/spawn_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/score_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/reentry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/host_calls_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/random_play_test.cpp
)
target_include_directories(core_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(core_tests PRIVATE mirelo_core GTest::gtest_main mirelo_warnings)
gtest_discover_tests(core_tests)
# The random run checks the whole board after every tick and key: optimise the checker itself
# a little in Debug builds so the sanitizer run stays quick (the core keeps its own flags).
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/core/support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/random_play_test.cpp
  PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Debug>:-O1>)
