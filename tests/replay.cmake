# Recordings and replays in the game window: scripted games recorded and checked with mirelo-sim,
# replays watched to their end (offscreen), and the same with real key presses under Xvfb.
if(NOT MIRELO_CORE_ONLY)
  set(_replay_test_dir ${CMAKE_CURRENT_LIST_DIR}/replay)
  add_library(mirelo_replay_test_support STATIC ${_replay_test_dir}/support.cpp)
  target_link_libraries(mirelo_replay_test_support PUBLIC
    mirelo_app mirelo_dialogs mirelo_mainfrm_test_support mirelo_scenario Qt6::Widgets GTest::gtest PRIVATE mirelo_warnings)
  target_compile_definitions(mirelo_replay_test_support PRIVATE
    MIRELO_SIM_PATH="$<TARGET_FILE:mirelo-sim>" MIRELO_PROGRAM_PATH="$<TARGET_FILE:mirelo>")
  add_dependencies(mirelo_replay_test_support mirelo-sim mirelo)

  add_executable(mirelo_replay_tests ${_replay_test_dir}/replay_test.cpp
    ${_replay_test_dir}/record_errors_test.cpp ${_replay_test_dir}/end_in_pause_test.cpp
    ${_replay_test_dir}/seek_test.cpp)
  target_compile_definitions(mirelo_replay_tests PRIVATE
    MIRELO_SCENARIO_DIR="${CMAKE_CURRENT_LIST_DIR}/scenarios")
  target_link_libraries(mirelo_replay_tests PRIVATE
    mirelo_replay_test_support mirelo_qt_test_main mirelo_warnings)
  gtest_discover_tests(mirelo_replay_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "replay.")
endif()

# The real key presses join the game window's Xvfb tests (their main starts the server), with the
# message boxes' parents and keyboard on X11 without a window manager.
if(NOT MIRELO_CORE_ONLY)
  target_sources(mirelo_mainfrm_xvfb_tests PRIVATE ${_replay_test_dir}/real_keys_test.cpp
    ${_replay_test_dir}/menu_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainfrm/boxes_x11_test.cpp)
  target_link_libraries(mirelo_mainfrm_xvfb_tests PRIVATE mirelo_replay_test_support)
endif()
