# The sound layer behind WavePlay: a WAVE parser and a player on Qt Multimedia.
if(NOT MIRELO_CORE_ONLY)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MIRELO_PULSE REQUIRED IMPORTED_TARGET libpulse)
  add_library(mirelo_sound STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave.cpp
  )
  target_include_directories(mirelo_sound PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_sound PUBLIC Qt6::Core PRIVATE Qt6::Multimedia PkgConfig::MIRELO_PULSE mirelo_warnings)
endif()
