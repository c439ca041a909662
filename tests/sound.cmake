# Sound layer tests: the WAVE parser (also in the sanitizer build) and playback on a real server.
add_executable(sound_wave_test
  ${CMAKE_CURRENT_LIST_DIR}/sound/wave_test.cpp
  ${PROJECT_SOURCE_DIR}/platform/wave.cpp
)
target_include_directories(sound_wave_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(sound_wave_test PRIVATE MIRELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The case tables name only the fields that differ from a good file.
target_compile_options(sound_wave_test PRIVATE -Wno-missing-field-initializers)
target_link_libraries(sound_wave_test PRIVATE GTest::gtest_main mirelo_warnings)
gtest_discover_tests(sound_wave_test)

# The sound server's protocol as the sound module speaks it (also in the sanitizer build).
add_executable(sound_protocol_test
  ${CMAKE_CURRENT_LIST_DIR}/sound/protocol_test.cpp
  ${PROJECT_SOURCE_DIR}/platform/sound_protocol.cpp
)
target_include_directories(sound_protocol_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(sound_protocol_test PRIVATE GTest::gtest_main mirelo_warnings)
gtest_discover_tests(sound_protocol_test TEST_PREFIX "sound.")

if(NOT MIRELO_CORE_ONLY)
  # Plays like the game against a missing or stalled server, in a process of its own.
  add_executable(sound_probe ${CMAKE_CURRENT_LIST_DIR}/sound/probe.cpp)
  target_compile_options(sound_probe PRIVATE -Wno-missing-field-initializers)
  target_link_libraries(sound_probe PRIVATE mirelo_sound Qt6::Core mirelo_warnings)

  # One process for the whole suite: it starts one PulseAudio server and records its sink.
  add_executable(sound_player_test
    ${CMAKE_CURRENT_LIST_DIR}/sound/player_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/audio_harness.cpp
    ${PROJECT_SOURCE_DIR}/platform/sound_protocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/audio_harness.h
  )
  target_include_directories(sound_player_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(sound_player_test PRIVATE
    MIRELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MIRELO_SOUND_PROBE="$<TARGET_FILE:sound_probe>")
  target_compile_options(sound_player_test PRIVATE -Wno-missing-field-initializers)
  target_link_libraries(sound_player_test PRIVATE mirelo_sound Qt6::Core GTest::gtest
                        mirelo_warnings)
  add_dependencies(sound_player_test sound_probe)
  add_test(NAME sound_player COMMAND sound_player_test)
  # Exit code 77: no sound server could be started here, so nothing was heard.
  # The test programs do not lie beside the module; the environment names the built one.
  set_tests_properties(sound_player PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77
    ENVIRONMENT MIRELO_SOUND_MODULE=$<TARGET_FILE:mirelo_sound_module>)

  # The servers players run, each started by the test as on a desktop (an unprivileged user, a
  # D-Bus session, a null sink): the sink's monitor is compared with the game's sound files.
  # A hundred game sounds take some 18 s of real time per server. They run alone: on a machine
  # busy with other tests the servers (without the realtime priority a desktop gives them) break
  # up what they play, as they would for a player.
  add_executable(sound_servers_test
    ${CMAKE_CURRENT_LIST_DIR}/sound/servers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/audio_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/audio_harness.h
  )
  target_include_directories(sound_servers_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(sound_servers_test PRIVATE MIRELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(sound_servers_test PRIVATE mirelo_sound Qt6::Core GTest::gtest
                        mirelo_warnings)
  # The sanitizer build plays on Debian's default server only, to keep the CI's time, and only
  # the restart: the instrumented sound thread is too slow for the comparison of loudness.
  set(servers pulseaudio pipewire pipewire-11025)
  set(server_tests game:GameSoundsArriveAsTheirFilesThenSilence
                   restart:HeardAgainASecondAfterTheServerIsBack)
  if(MIRELO_SANITIZE)
    set(servers pipewire)
    set(server_tests restart:HeardAgainASecondAfterTheServerIsBack)
  endif()
  foreach(server ${servers})
    foreach(test ${server_tests})
      string(REPLACE ":" ";" parts "${test}")
      list(GET parts 0 short)
      list(GET parts 1 full)
      add_test(NAME sound_server.${server}.${short}
        COMMAND sound_servers_test --server=${server} --gtest_filter=RealServer.${full})
      # Exit code 77: that server could not be started here.
      set_tests_properties(sound_server.${server}.${short} PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE
        SKIP_RETURN_CODE 77 ENVIRONMENT MIRELO_SOUND_MODULE=$<TARGET_FILE:mirelo_sound_module>)
    endforeach()
  endforeach()

  # The module brings no library of its own into the game window.
  add_test(NAME sound_module_libraries
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sound/module_libraries.sh $<TARGET_FILE:mirelo_sound_module>)
endif()
