# The real program when its desktop lets it down: the display going away, a window destroyed from
# outside. On Xvfb, and in the Wayland rig's compositor where the rig is built.
if(NOT MIRELO_CORE_ONLY)
  set(_desktop_test_dir ${CMAKE_CURRENT_LIST_DIR}/desktop)
  add_executable(desktop_test ${_desktop_test_dir}/desktop_test.cpp)
  target_compile_definitions(desktop_test PRIVATE MIRELO_PROGRAM="$<TARGET_FILE:mirelo>")
  target_link_libraries(desktop_test PRIVATE mirelo_ranking mirelo_xvfb_server Qt6::Gui
                        GTest::gtest mirelo_warnings)
  if(NOT MIRELO_SANITIZE)
    target_sources(desktop_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/wayland/compositor.cpp)
    target_compile_definitions(desktop_test PRIVATE MIRELO_WAYLAND_RIG)
  endif()
  add_dependencies(desktop_test mirelo)
  gtest_discover_tests(desktop_test DISCOVERY_MODE PRE_TEST TEST_PREFIX "desktop.")
endif()
