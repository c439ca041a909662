# Tests of the player's options file: the round trip, damaged, unreadable and newer files, and a
# write that fails leaving the old file whole.
if(NOT MIRELO_CORE_ONLY)
  add_executable(settings_test ${CMAKE_CURRENT_LIST_DIR}/settings/settings_test.cpp)
  target_link_libraries(settings_test PRIVATE mirelo_settings mirelo_qt_test_main Qt6::Core
                        GTest::gtest mirelo_warnings)
  gtest_discover_tests(settings_test DISCOVERY_MODE PRE_TEST)
endif()
