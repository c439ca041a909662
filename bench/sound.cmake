# The sound layer measured against a private PulseAudio server (bench/run-all runs it).
if(NOT MIRELO_CORE_ONLY)
  add_executable(sound_bench
    ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/sound/audio_harness.cpp
  )
  target_include_directories(sound_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(sound_bench PRIVATE MIRELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MIRELO_BUILT_SOUND_MODULE="$<TARGET_FILE:mirelo_sound_module>")
  target_link_libraries(sound_bench PRIVATE mirelo_sound Qt6::Core mirelo_warnings)
endif()
