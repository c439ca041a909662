# The shared main of the Qt test binaries (offscreen platform, private lock folder, fonts).
if(NOT MIRELO_CORE_ONLY)
  add_library(mirelo_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/qt_offscreen_main.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/support/qt_offscreen_main.h)
  target_link_libraries(mirelo_qt_test_main PUBLIC mirelo_common Qt6::Widgets GTest::gtest
                        PRIVATE mirelo_warnings)
endif()
