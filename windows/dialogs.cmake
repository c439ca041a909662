# The title, version and hi-score windows, and App: the program's hand-over between its windows.
if(NOT MIRELO_CORE_ONLY)
  add_library(mirelo_dialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/rank.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rank.h
    ${CMAKE_CURRENT_LIST_DIR}/splashform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/splashform.h
    ${CMAKE_CURRENT_LIST_DIR}/frmver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmver.h
    ${CMAKE_CURRENT_LIST_DIR}/../shell/app.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../shell/app.h
    ${CMAKE_CURRENT_LIST_DIR}/../shell/signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../shell/signals.h
  )
  target_include_directories(mirelo_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(mirelo_dialogs
    PUBLIC mirelo_mainfrm mirelo_ranking mirelo_help mirelo_assets mirelo_common mirelo_core
           Qt6::Widgets
    PRIVATE mirelo_version mirelo_warnings)
  # The whole-program tests' way into a name entry (MIRELO_TEST_RANK_IN): never in a package.
  if(BUILD_TESTING)
    target_compile_definitions(mirelo_dialogs PRIVATE MIRELO_TEST_HOOKS)
  endif()
endif()
