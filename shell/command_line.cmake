# The mirelo program's command line.
if(NOT MIRELO_CORE_ONLY)
  add_library(mirelo_command_line STATIC ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp)
  target_include_directories(mirelo_command_line PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_command_line PUBLIC Qt6::Core PRIVATE mirelo_version mirelo_warnings)
endif()
