# mirelo-help, the help viewer the game starts, and the help file it shows beside the program.
if(NOT MIRELO_CORE_ONLY)
  add_library(mirelo_help_viewer STATIC
    ${CMAKE_CURRENT_LIST_DIR}/mirelo-help/help_viewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mirelo-help/help_viewer.h
  )
  target_include_directories(mirelo_help_viewer PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_help_viewer PUBLIC Qt6::Widgets PRIVATE mirelo_warnings)

  qt_add_executable(mirelo-help ${CMAKE_CURRENT_LIST_DIR}/mirelo-help/main.cpp)
  target_link_libraries(mirelo-help PRIVATE mirelo_help_viewer mirelo_command_line mirelo_warnings)
  # Beside the game, where the game looks for it.
  set_target_properties(mirelo-help PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

  # "Mirelo.hlp" is kept as written in assets/help and copied beside the program.
  set(MIRELO_HELP_FILE_SOURCE ${PROJECT_SOURCE_DIR}/assets/help/Mirelo.hlp)
  set(MIRELO_HELP_FILE ${PROJECT_BINARY_DIR}/Mirelo.hlp)
  add_custom_command(OUTPUT ${MIRELO_HELP_FILE}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIRELO_HELP_FILE_SOURCE} ${MIRELO_HELP_FILE}
    DEPENDS ${MIRELO_HELP_FILE_SOURCE}
    COMMENT "Placing Mirelo.hlp beside the program"
    VERBATIM)
  add_custom_target(mirelo_help_file ALL DEPENDS ${MIRELO_HELP_FILE})
  add_dependencies(mirelo-help mirelo_help_file)
endif()
