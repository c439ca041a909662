# Shared window routines and the error message, used by every window.
add_library(mirelo_common STATIC
  ${CMAKE_CURRENT_LIST_DIR}/window_routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_message.cpp
)
target_include_directories(mirelo_common PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mirelo_common PUBLIC mirelo_core Qt6::Widgets PRIVATE mirelo_warnings)
