# Tests of the title, version and hi-score windows and of App's hand-over and end of the program.
if(NOT MIRELO_CORE_ONLY)
  add_executable(dialogs_test
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/support.h
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/rank_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/splash_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/frmver_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/window_routines_test.cpp
  )
  target_link_libraries(dialogs_test PRIVATE mirelo_app mirelo_dialogs mirelo_sound Qt6::Widgets Qt6::Test
                        mirelo_qt_test_main mirelo_warnings)
  gtest_discover_tests(dialogs_test DISCOVERY_MODE PRE_TEST)

  # These run the application's event loop to its end, one test at a time.
  add_executable(dialogs_end_test ${CMAKE_CURRENT_LIST_DIR}/dialogs/end_test.cpp)
  target_link_libraries(dialogs_end_test PRIVATE mirelo_app mirelo_dialogs mirelo_sound Qt6::Widgets
                        Qt6::Test mirelo_qt_test_main mirelo_warnings)
  gtest_discover_tests(dialogs_end_test DISCOVERY_MODE PRE_TEST)
endif()
