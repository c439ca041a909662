# Benchmarks of the game core: time per tick and whole random games.
add_executable(core_bench ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp)
target_include_directories(core_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(core_bench PRIVATE mirelo_core mirelo_scenario benchmark::benchmark
  mirelo_warnings)
