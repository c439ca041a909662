# The help command: starts mirelo-help (or the viewer the environment names) on "Mirelo.hlp".
add_library(mirelo_help STATIC
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.h
)
target_include_directories(mirelo_help PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mirelo_help PUBLIC mirelo_common Qt6::Widgets PRIVATE mirelo_paths mirelo_warnings)
# Whatever links the help command gets the viewer and the help file built beside it.
add_dependencies(mirelo_help mirelo-help mirelo_help_file)
