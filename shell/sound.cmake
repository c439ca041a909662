# The sound layer behind WavePlay: a WAVE parser and a player whose sound thread loads the part
# that talks to the sound server (PulseAudio) from the module mirelo-sound.so (found by
# shell/paths.cpp), so that the program itself starts without those libraries.
if(NOT MIRELO_CORE_ONLY)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MIRELO_PULSE REQUIRED IMPORTED_TARGET libpulse)
  add_library(mirelo_sound_module MODULE ${CMAKE_CURRENT_LIST_DIR}/sound_engine.cpp)
  target_include_directories(mirelo_sound_module PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_sound_module PRIVATE Qt6::Core PkgConfig::MIRELO_PULSE
                        mirelo_warnings)
  set_target_properties(mirelo_sound_module PROPERTIES
    PREFIX "" OUTPUT_NAME mirelo-sound
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden)

  add_library(mirelo_sound STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave.cpp
  )
  target_include_directories(mirelo_sound PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_sound PUBLIC Qt6::Core PRIVATE mirelo_paths mirelo_warnings)
  # Whatever plays sounds gets the module built beside the program.
  add_dependencies(mirelo_sound mirelo_sound_module)
endif()
