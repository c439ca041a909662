# The game window's tests: layout, painting, keys, pauses, menus, background files, second copy
# (offscreen), and screenshots and real key presses under an Xvfb the test starts itself.
if(NOT MIRELO_CORE_ONLY)
  set(_mainfrm_test_dir ${CMAKE_CURRENT_LIST_DIR}/mainfrm)
  add_library(mirelo_mainfrm_test_support STATIC
    ${_mainfrm_test_dir}/support.cpp
    ${_mainfrm_test_dir}/instance_child.cpp
  )
  target_link_libraries(mirelo_mainfrm_test_support PUBLIC mirelo_mainfrm Qt6::Widgets Qt6::Test
                        PRIVATE mirelo_warnings)

  add_executable(mirelo_mainfrm_tests
    ${_mainfrm_test_dir}/main.cpp
    ${_mainfrm_test_dir}/layout_test.cpp
    ${_mainfrm_test_dir}/repaint_test.cpp
    ${_mainfrm_test_dir}/enlarge_test.cpp
    ${_mainfrm_test_dir}/window_test.cpp
    ${_mainfrm_test_dir}/menu_test.cpp
    ${_mainfrm_test_dir}/background_test.cpp
    ${_mainfrm_test_dir}/instance_test.cpp
    ${_mainfrm_test_dir}/options_test.cpp
  )
  target_compile_definitions(mirelo_mainfrm_tests PRIVATE
    MIRELO_BACKPIC_CORPUS="${_mainfrm_test_dir}/backpic")
  target_link_libraries(mirelo_mainfrm_tests PRIVATE
    mirelo_mainfrm_test_support GTest::gtest mirelo_warnings)
  gtest_discover_tests(mirelo_mainfrm_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "mainfrm.")
endif()

if(NOT MIRELO_CORE_ONLY)
  add_executable(mirelo_mainfrm_xvfb_tests
    ${_mainfrm_test_dir}/xvfb_main.cpp
    ${_mainfrm_test_dir}/screenshot_test.cpp
    ${_mainfrm_test_dir}/real_keys_test.cpp
    ${_mainfrm_test_dir}/window_hints_test.cpp
    ${_mainfrm_test_dir}/options_real_test.cpp
  )
  target_compile_definitions(mirelo_mainfrm_xvfb_tests PRIVATE
    MIRELO_MAINFRM_REF_DIR="${_mainfrm_test_dir}/ref")
  # The window hints are read from the X server through Qt's own connection.
  find_package(X11 REQUIRED)
  target_link_libraries(mirelo_mainfrm_xvfb_tests PRIVATE
    mirelo_mainfrm_test_support mirelo_dialogs mirelo_xvfb_server X11::xcb GTest::gtest
    mirelo_warnings)
  gtest_discover_tests(mirelo_mainfrm_xvfb_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "mainfrm."
                       PROPERTIES RUN_SERIAL TRUE)
endif()
