# Tests of where the program finds its files (installed tree or build folder) and keeps the
# player's (working folder or per-user data folder).
if(NOT MIRELO_CORE_ONLY)
  add_executable(paths_test ${CMAKE_CURRENT_LIST_DIR}/paths/paths_test.cpp)
  target_link_libraries(paths_test PRIVATE mirelo_paths mirelo_language mirelo_ranking mirelo_qt_test_main
                        Qt6::Widgets GTest::gtest mirelo_warnings)
  target_compile_definitions(paths_test PRIVATE
    MIRELO_SHIPPED_RANKING="${PROJECT_SOURCE_DIR}/dist/Mirelo.Rnk"
    MIRELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MIRELO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  # The languages' helps and catalogues, placed beside the programs.
  add_dependencies(paths_test mirelo_help_file mirelo_lrelease)
  gtest_discover_tests(paths_test DISCOVERY_MODE PRE_TEST)
endif()
