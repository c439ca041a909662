# Tests of the help command (the argument reaching the viewer, the message when it is missing)
# and of the mirelo-help viewer itself.
if(NOT MIRELO_CORE_ONLY)
  # A stand-in viewer that records the arguments it was started with.
  add_executable(mirelo_help_stub_viewer ${CMAKE_CURRENT_LIST_DIR}/help/stub_viewer.cpp)
  target_link_libraries(mirelo_help_stub_viewer PRIVATE mirelo_warnings)
  set_target_properties(mirelo_help_stub_viewer PROPERTIES AUTOMOC OFF)

  add_executable(help_command_test ${CMAKE_CURRENT_LIST_DIR}/help/help_command_test.cpp)
  target_link_libraries(help_command_test PRIVATE mirelo_help mirelo_qt_test_main Qt6::Widgets Qt6::Test GTest::gtest
                        mirelo_warnings)
  target_compile_definitions(help_command_test PRIVATE
    MIRELO_HELP_STUB="$<TARGET_FILE:mirelo_help_stub_viewer>")
  add_dependencies(help_command_test mirelo_help_stub_viewer)
  # HelpContentsChild runs only inside the copy of the program that a test starts.
  gtest_discover_tests(help_command_test DISCOVERY_MODE PRE_TEST TEST_FILTER "-HelpContentsChild.*")

  add_executable(help_viewer_test ${CMAKE_CURRENT_LIST_DIR}/help/help_viewer_test.cpp)
  target_link_libraries(help_viewer_test PRIVATE mirelo_help_viewer mirelo_qt_test_main Qt6::Widgets Qt6::Test
                        GTest::gtest mirelo_language mirelo_warnings)
  target_compile_definitions(help_viewer_test PRIVATE
    MIRELO_HELP_VIEWER_EXE="$<TARGET_FILE:mirelo-help>"
    MIRELO_SHIPPED_HELP="${PROJECT_BINARY_DIR}/Mirelo.hlp"
    MIRELO_SHIPPED_ENGLISH_HELP="${PROJECT_BINARY_DIR}/Mirelo_en.hlp"
    MIRELO_TRANSLATIONS_DIR="${PROJECT_BINARY_DIR}/translations")
  add_dependencies(help_viewer_test mirelo-help mirelo_help_file mirelo_lrelease)
  gtest_discover_tests(help_viewer_test DISCOVERY_MODE PRE_TEST)
endif()
