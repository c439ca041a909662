# The chaos run: random keys, clicks, menus, closes and second copies against the program on an
# Xvfb of its own, with a hang detector. The suite runs it for a short while with a fixed seed;
# scripts/chaos runs it for as long as asked.
if(NOT MIRELO_CORE_ONLY)
  find_package(X11 REQUIRED COMPONENTS Xtst)
  find_library(MIRELO_XDAMAGE_LIBRARY Xdamage REQUIRED)
  add_executable(mirelo-chaos ${CMAKE_CURRENT_LIST_DIR}/chaos/chaos_driver.cpp)
  target_link_libraries(mirelo-chaos PRIVATE X11::X11 X11::Xtst ${MIRELO_XDAMAGE_LIBRARY}
                        mirelo_warnings)
  set_target_properties(mirelo-chaos PROPERTIES AUTOMOC OFF)

  set(MIRELO_CHAOS_SECONDS 20 CACHE STRING "How long the suite's chaos run lasts")
  set(MIRELO_CHAOS_SEED 20261220 CACHE STRING "The seed of the suite's chaos run")
  add_test(NAME chaos
           COMMAND mirelo-chaos --program $<TARGET_FILE:mirelo>
                   --seconds ${MIRELO_CHAOS_SECONDS} --seed ${MIRELO_CHAOS_SEED}
                   --backpic-corpus ${CMAKE_CURRENT_LIST_DIR}/mainfrm/backpic)
  set_tests_properties(chaos PROPERTIES LABELS chaos RUN_SERIAL TRUE TIMEOUT 300)
endif()
