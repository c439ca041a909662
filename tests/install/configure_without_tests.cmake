# Configures the project as a packager does, with BUILD_TESTING=OFF and GoogleTest and Google
# Benchmark made unfindable, and checks that the three programs are still built and that Qt Test
# is not looked for.   cmake -DSOURCE=<source> -DOUT=<scratch build folder> -P ...
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${OUT} -G Ninja -DCMAKE_BUILD_TYPE=Release
          -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring without the test libraries failed:\n${out}")
endif()
file(STRINGS ${OUT}/CMakeCache.txt qt_test REGEX "^Qt6Test_DIR:")
if(qt_test)
  message(FATAL_ERROR "Qt Test was looked for: ${qt_test}")
endif()
file(STRINGS ${OUT}/build.ninja programs REGEX "^build (mirelo|mirelo-help|mirelo-sim): ")
list(LENGTH programs count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "not every program is built: ${programs}")
endif()
# The tests' way into a name entry (MIRELO_TEST_RANK_IN) is left out of what players get.
file(READ ${OUT}/compile_commands.json commands)
if(commands MATCHES "MIRELO_TEST_HOOKS")
  message(FATAL_ERROR "a packager's build has the test hooks")
endif()
file(REMOVE_RECURSE ${OUT})
