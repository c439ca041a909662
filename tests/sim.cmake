# mirelo-sim's tests: the scenario fixtures and recordings as tables, the parser's malformed input,
# the writer read back by the parser, the verification of recordings, the command line.
add_executable(mirelo_sim_tests
  ${CMAKE_CURRENT_LIST_DIR}/sim/scenario_fixtures_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/scenario_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/scenario_parser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/scenario_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/sim_cli_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/verify_test.cpp
)
target_link_libraries(mirelo_sim_tests PRIVATE mirelo_scenario mirelo_version GTest::gtest_main
  mirelo_warnings)
target_compile_definitions(mirelo_sim_tests PRIVATE
  MIRELO_SCENARIO_DIR="${CMAKE_CURRENT_LIST_DIR}/scenarios"
  MIRELO_SIM_PATH="$<TARGET_FILE:mirelo-sim>"
)
add_dependencies(mirelo_sim_tests mirelo-sim)
# Discovery at test time, so that a fixture added to the folder shows without a rebuild.
gtest_discover_tests(mirelo_sim_tests DISCOVERY_MODE PRE_TEST)
# A fixture added, changed or removed rebuilds the fixture test, so that ctest's list of cases
# follows the folder after the next build.
file(GLOB mirelo_scenario_files CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/scenarios/*.scn ${CMAKE_CURRENT_LIST_DIR}/scenarios/*.trace
  ${CMAKE_CURRENT_LIST_DIR}/scenarios/recordings/*.scn)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sim/scenario_fixtures_test.cpp
  PROPERTIES OBJECT_DEPENDS "${mirelo_scenario_files}")
