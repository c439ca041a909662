# The mirelo program itself: main() and everything it is made of.
if(NOT MIRELO_CORE_ONLY)
  qt_add_executable(mirelo ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  set_target_properties(mirelo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_link_libraries(mirelo PRIVATE
    mirelo_command_line mirelo_dialogs mirelo_mainfrm mirelo_ranking mirelo_help mirelo_sound mirelo_assets
    mirelo_paths mirelo_common mirelo_core mirelo_version mirelo_warnings)
endif()
