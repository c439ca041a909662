# The game window: layout table, painting, keys, menus, the second-instance lock and the
# background picture.
if(NOT MIRELO_CORE_ONLY)
  file(GLOB _mainfrm_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mainfrm*.cpp)
  add_library(mirelo_mainfrm STATIC
    ${_mainfrm_sources}
    ${CMAKE_CURRENT_LIST_DIR}/mainfrm.h
    ${PROJECT_SOURCE_DIR}/shell/single_instance.cpp
    ${PROJECT_SOURCE_DIR}/shell/background.cpp
  )
  target_include_directories(mirelo_mainfrm PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_mainfrm
    PUBLIC mirelo_core mirelo_common mirelo_assets mirelo_sound Qt6::Widgets
    # recordings: the dump printer and the scenario parser, the ranking's names, the version
    mirelo_sim_lib mirelo_ranking
    PRIVATE mirelo_paths mirelo_version mirelo_warnings)
endif()
