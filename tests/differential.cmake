# The differential check: random scenarios whose traces and exit statuses were written by the build
# before the tick's pauses were reworked (tests/differential/golden), replayed by this build's
# mirelo-sim and compared byte for byte. bench/differential compares two builds on fresh ones.
find_program(MIRELO_DIFFERENTIAL_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MIRELO_DIFFERENTIAL_PYTHON)
  find_program(MIRELO_DIFFERENTIAL_PYTHON NAMES python3 REQUIRED)
endif()
add_test(NAME differential.golden
         COMMAND ${MIRELO_DIFFERENTIAL_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/differential/differential.py
                 check $<TARGET_FILE:mirelo-sim> ${CMAKE_CURRENT_LIST_DIR}/differential/golden)
set_tests_properties(differential.golden PROPERTIES LABELS differential TIMEOUT 600
                     ENVIRONMENT MIRELO_DIFFERENTIAL_JOBS=2)
