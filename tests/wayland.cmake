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

  # The rig's keyboard on kwin (its fake-input protocol), where the protocol's description, the
  # scanner and libwayland-client's headers are here; otherwise kwin's native tests skip.
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(MIRELO_WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
  endif()
  find_program(MIRELO_WAYLAND_SCANNER wayland-scanner)
  find_file(MIRELO_FAKE_INPUT_XML fake-input.xml PATHS /usr/share/plasma-wayland-protocols
            NO_DEFAULT_PATH)
  set(_kwin_keys_exe "")
  if(MIRELO_WAYLAND_CLIENT_FOUND AND MIRELO_WAYLAND_SCANNER AND MIRELO_FAKE_INPUT_XML)
    set(_fake_input_dir ${CMAKE_CURRENT_BINARY_DIR}/fake_input)
    add_custom_command(
      OUTPUT ${_fake_input_dir}/fake-input-client-protocol.h ${_fake_input_dir}/fake-input-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_fake_input_dir}
      COMMAND ${MIRELO_WAYLAND_SCANNER} client-header ${MIRELO_FAKE_INPUT_XML}
              ${_fake_input_dir}/fake-input-client-protocol.h
      COMMAND ${MIRELO_WAYLAND_SCANNER} private-code ${MIRELO_FAKE_INPUT_XML}
              ${_fake_input_dir}/fake-input-protocol.c
      DEPENDS ${MIRELO_FAKE_INPUT_XML}
      VERBATIM)
    # The scanner's C code is included by the C++ source (the project builds no C).
    add_executable(mirelo-kwin-keys ${_wayland_test_dir}/kwin_keys.cpp
      ${_fake_input_dir}/fake-input-client-protocol.h ${_fake_input_dir}/fake-input-protocol.c)
    set_source_files_properties(${_fake_input_dir}/fake-input-protocol.c PROPERTIES HEADER_FILE_ONLY ON)
    target_include_directories(mirelo-kwin-keys PRIVATE ${_fake_input_dir})
    # The scanner marks its interfaces for export, which means nothing in a program.
    target_compile_options(mirelo-kwin-keys PRIVATE -Wno-attributes)
    target_link_libraries(mirelo-kwin-keys PRIVATE PkgConfig::MIRELO_WAYLAND_CLIENT)
    set(_kwin_keys_exe "$<TARGET_FILE:mirelo-kwin-keys>")
  endif()

  add_executable(mirelo_wayland_tests
    ${_wayland_test_dir}/rig_test.cpp
    ${_wayland_test_dir}/desktops_test.cpp
    ${_wayland_test_dir}/compositor.cpp
  )
  target_compile_definitions(mirelo_wayland_tests PRIVATE
    MIRELO_WAYLAND_CLIENT_PATH="$<TARGET_FILE:mirelo_wayland_client_tests>"
    MIRELO_GAME_EXE="$<TARGET_FILE:mirelo>"
    MIRELO_HELP_VIEWER_EXE="$<TARGET_FILE:mirelo-help>"
    MIRELO_HELP_FILE="${PROJECT_BINARY_DIR}/Mirelo.hlp"
    MIRELO_KWIN_KEYS_EXE="${_kwin_keys_exe}")
  target_link_libraries(mirelo_wayland_tests PRIVATE
    mirelo_xvfb_server mirelo_ranking Qt6::Gui GTest::gtest mirelo_version mirelo_warnings)
  add_dependencies(mirelo_wayland_tests mirelo_wayland_client_tests mirelo mirelo-help
                   mirelo_help_file)
  if(TARGET mirelo-kwin-keys)
    add_dependencies(mirelo_wayland_tests mirelo-kwin-keys)
  endif()
  gtest_discover_tests(mirelo_wayland_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "wayland.")
endif()
