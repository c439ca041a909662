# Tests of the command lines of mirelo and mirelo-help: the programs run without a display.
if(NOT MIRELO_CORE_ONLY)
  add_executable(command_line_test ${CMAKE_CURRENT_LIST_DIR}/command_line/command_line_test.cpp)
  target_link_libraries(command_line_test PRIVATE mirelo_command_line mirelo_version
                        mirelo_qt_test_main GTest::gtest mirelo_warnings)
  target_compile_definitions(command_line_test PRIVATE
    MIRELO_GAME_EXE="$<TARGET_FILE:mirelo>"
    MIRELO_HELP_VIEWER_EXE="$<TARGET_FILE:mirelo-help>")
  add_dependencies(command_line_test mirelo mirelo-help)
  gtest_discover_tests(command_line_test DISCOVERY_MODE PRE_TEST)
endif()
