# Tests of the pictures and sounds: file formats, loading through Qt, and exact regeneration.
if(NOT MIRELO_CORE_ONLY)
  add_executable(mirelo_assets_tests
    ${CMAKE_CURRENT_LIST_DIR}/assets/file_formats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assets/loading_test.cpp
  )
  target_link_libraries(mirelo_assets_tests PRIVATE mirelo_assets mirelo_qt_test_main Qt6::Gui GTest::gtest
                        mirelo_warnings)
  gtest_discover_tests(mirelo_assets_tests DISCOVERY_MODE PRE_TEST)

  # Regenerates every asset into a fresh folder and compares it byte for byte with the tree.
  add_test(NAME assets.regenerate_identical
    COMMAND ${CMAKE_COMMAND}
            -DPYTHON=${MIRELO_ASSETS_PYTHON}
            -DGENERATOR=${MIRELO_ASSETS_GENERATOR}
            -DSOURCE=${MIRELO_ASSETS_DIR}
            -DOUT=${CMAKE_CURRENT_BINARY_DIR}/assets-regenerated
            -P ${CMAKE_CURRENT_LIST_DIR}/assets/regenerate.cmake)
endif()

# The colour marks tell the four colours apart under the dichromacies and in grey, and leave the
# game's own pictures as they are (python3 with PIL, as the contact sheet).
if(NOT MIRELO_CORE_ONLY)
  add_test(NAME assets.colour_marks
    COMMAND ${MIRELO_ASSETS_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/assets/colour_marks.py
            ${MIRELO_ASSETS_DIR})
endif()
