# Benchmarks of the game window (full repaint at 1x to 3x), and the probe that measures its start,
# memory and CPU use under an X server beside a bare Qt window (bench/mainfrm_measure.sh).
if(NOT MIRELO_CORE_ONLY)
  add_executable(mainfrm_bench ${CMAKE_CURRENT_LIST_DIR}/mainfrm_bench.cpp)
  target_link_libraries(mainfrm_bench PRIVATE mirelo_mainfrm benchmark::benchmark mirelo_warnings)

  add_executable(mainfrm_probe ${CMAKE_CURRENT_LIST_DIR}/mainfrm_probe.cpp)
  target_link_libraries(mainfrm_probe PRIVATE mirelo_mainfrm Qt6::Widgets mirelo_warnings)
  # The bare Qt window the probe is measured against: nothing of the game linked in.
  add_executable(mainfrm_bare ${CMAKE_CURRENT_LIST_DIR}/mainfrm_bare.cpp)
  target_link_libraries(mainfrm_bare PRIVATE Qt6::Widgets mirelo_warnings)
  target_include_directories(mainfrm_bare PRIVATE ${PROJECT_SOURCE_DIR})
endif()
