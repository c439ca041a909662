# The Wayland rig: a headless sway started by the tests as an unprivileged user, the game's client
# tests run inside it natively and through XWayland, and the pictures compared with X11's.
# Not under the sanitizers: Qt's Wayland platform plugin leaves blocks of libwayland-client and of
# itself at exit, and the plugin is unloaded before LeakSanitizer reports, so no suppression can
# name them; the game's own code runs under the sanitizers in the X11 and offscreen suites.
if(NOT MIRELO_CORE_ONLY AND NOT MIRELO_SANITIZE)
  set(_wayland_test_dir ${CMAKE_CURRENT_LIST_DIR}/wayland)
  # What runs inside the compositor: the game and its windows driven by real key presses.
  add_executable(mirelo_wayland_client_tests
    ${_wayland_test_dir}/client_test.cpp
    ${_wayland_test_dir}/desktop.cpp
  )
  target_link_libraries(mirelo_wayland_client_tests PRIVATE
    mirelo_replay_test_support mirelo_qt_test_main mirelo_warnings)

  add_executable(mirelo_wayland_tests
    ${_wayland_test_dir}/rig_test.cpp
    ${_wayland_test_dir}/desktops_test.cpp
    ${_wayland_test_dir}/compositor.cpp
  )
  target_compile_definitions(mirelo_wayland_tests PRIVATE
    MIRELO_WAYLAND_CLIENT_PATH="$<TARGET_FILE:mirelo_wayland_client_tests>"
    MIRELO_GAME_EXE="$<TARGET_FILE:mirelo>"
    MIRELO_HELP_VIEWER_EXE="$<TARGET_FILE:mirelo-help>"
    MIRELO_HELP_FILE="${PROJECT_BINARY_DIR}/Mirelo.hlp")
  target_link_libraries(mirelo_wayland_tests PRIVATE
    mirelo_xvfb_server mirelo_ranking Qt6::Gui GTest::gtest mirelo_version mirelo_warnings)
  add_dependencies(mirelo_wayland_tests mirelo_wayland_client_tests mirelo mirelo-help
                   mirelo_help_file)
  gtest_discover_tests(mirelo_wayland_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "wayland.")
endif()
