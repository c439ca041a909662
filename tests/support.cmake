# The shared main of the Qt test binaries (offscreen platform, private lock folder, fonts).
if(NOT MIRELO_CORE_ONLY)
  add_library(mirelo_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/qt_offscreen_main.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/support/qt_offscreen_main.h)
  target_link_libraries(mirelo_qt_test_main PUBLIC mirelo_common mirelo_desktop Qt6::Widgets GTest::gtest
                        PRIVATE mirelo_warnings)
endif()

# An Xvfb of a test's own (plain POSIX, no Qt).
add_library(mirelo_xvfb_server STATIC ${CMAKE_CURRENT_LIST_DIR}/support/xvfb_server.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/support/xvfb_server.h)
target_include_directories(mirelo_xvfb_server PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mirelo_xvfb_server PRIVATE mirelo_warnings)

if(NOT MIRELO_CORE_ONLY)
  add_executable(xvfb_server_test ${CMAKE_CURRENT_LIST_DIR}/support/xvfb_server_test.cpp)
  target_link_libraries(xvfb_server_test PRIVATE mirelo_xvfb_server GTest::gtest_main
                        mirelo_warnings)
  gtest_discover_tests(xvfb_server_test)
endif()
