# mirelo-sim: replays scenario files against the game core (no Qt; builds in every preset).
add_library(mirelo_sim_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mirelo_sim/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirelo_sim/dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirelo_sim/scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirelo_sim/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirelo_sim/simulator.cpp
)
target_include_directories(mirelo_sim_lib PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mirelo_sim_lib PUBLIC mirelo_core PRIVATE mirelo_version mirelo_warnings)

add_executable(mirelo-sim ${CMAKE_CURRENT_LIST_DIR}/mirelo_sim/main.cpp)
target_link_libraries(mirelo-sim PRIVATE mirelo_sim_lib mirelo_warnings)
set_target_properties(mirelo-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
