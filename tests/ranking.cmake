# Tests of the ranking file: the numeric-value rule (also in core-only builds, under the
# sanitizers) and the file, its names and its error messages (with Qt).
add_executable(ranking_number_test ${CMAKE_CURRENT_LIST_DIR}/ranking/number_test.cpp)
target_link_libraries(ranking_number_test PRIVATE mirelo_ranking_number GTest::gtest_main
                      mirelo_warnings)
# The cases are numbered: their lines hold bytes that do not belong in a test's name.
gtest_discover_tests(ranking_number_test NO_PRETTY_VALUES)

if(NOT MIRELO_CORE_ONLY)
  add_executable(ranking_file_test ${CMAKE_CURRENT_LIST_DIR}/ranking/file_test.cpp)
  target_link_libraries(ranking_file_test PRIVATE mirelo_ranking Qt6::Widgets Qt6::Test
                        mirelo_qt_test_main mirelo_warnings)
  # The binary creates a QApplication: list its tests when they run, not at build time.
  gtest_discover_tests(ranking_file_test DISCOVERY_MODE PRE_TEST)
endif()

# The real program on an X server of the test's own: signals, a lost display, two copies.
if(NOT MIRELO_CORE_ONLY)
  add_executable(ranking_program_test ${CMAKE_CURRENT_LIST_DIR}/ranking/program_test.cpp)
  target_compile_definitions(ranking_program_test PRIVATE MIRELO_PROGRAM="$<TARGET_FILE:mirelo>")
  target_link_libraries(ranking_program_test PRIVATE mirelo_ranking mirelo_xvfb_server Qt6::Core
                        GTest::gtest mirelo_warnings)
  add_dependencies(ranking_program_test mirelo)
  gtest_discover_tests(ranking_program_test DISCOVERY_MODE PRE_TEST)
endif()
