# Benchmarks of the game window (full repaint at 1x to 3x), the probe that measures its memory,
# CPU use and keys under an X server beside a bare Qt window, and the X-side timer of start and
# key presses (bench/run-all runs them all).
if(NOT MIRELO_CORE_ONLY)
  add_executable(mainfrm_bench ${CMAKE_CURRENT_LIST_DIR}/mainfrm_bench.cpp)
  target_link_libraries(mainfrm_bench PRIVATE mirelo_mainfrm benchmark::benchmark mirelo_warnings)

  add_executable(mainfrm_probe ${CMAKE_CURRENT_LIST_DIR}/mainfrm_probe.cpp)
  target_link_libraries(mainfrm_probe PRIVATE mirelo_mainfrm mirelo_desktop Qt6::Widgets mirelo_warnings)
  # The bare Qt window the probe is measured against: nothing of the game linked in.
  add_executable(mainfrm_bare ${CMAKE_CURRENT_LIST_DIR}/mainfrm_bare.cpp)
  target_link_libraries(mainfrm_bare PRIVATE Qt6::Widgets mirelo_warnings)
  target_include_directories(mainfrm_bare PRIVATE ${PROJECT_SOURCE_DIR})

  # Times start and key presses from the X server's side (damage events, XTEST presses).
  find_package(X11 REQUIRED)
  if(NOT X11_Xtst_FOUND OR NOT X11_Xdamage_FOUND)
    message(FATAL_ERROR "bench/xprobe needs libXtst and libXdamage (libxtst-dev libxdamage-dev)")
  endif()
  add_executable(xprobe ${CMAKE_CURRENT_LIST_DIR}/xprobe.cpp)
  target_link_libraries(xprobe PRIVATE X11::X11 X11::Xtst X11::Xdamage mirelo_warnings)
endif()

# Moving about in a replay: seeks in a whole level-9 game.
if(NOT MIRELO_CORE_ONLY)
  add_executable(replay_seek_bench ${CMAKE_CURRENT_LIST_DIR}/replay_seek_bench.cpp)
  target_link_libraries(replay_seek_bench PRIVATE mirelo_app benchmark::benchmark mirelo_warnings)
  target_compile_definitions(replay_seek_bench PRIVATE
    MIRELO_SCENARIO_DIR="${PROJECT_SOURCE_DIR}/tests/scenarios")
endif()
