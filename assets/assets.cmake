# The pictures and sounds: their generator, the committed files, and the library embedding them.
if(NOT MIRELO_CORE_ONLY)
  # The generator runs on Debian's python (plain Python, no extra modules); the contact sheet
  # also needs python3-pil. The build itself takes the committed files, so only the tests (which
  # regenerate them) need python; without it the two targets below say so when run.
  find_program(MIRELO_ASSETS_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT MIRELO_ASSETS_PYTHON)
    if(BUILD_TESTING)
      find_program(MIRELO_ASSETS_PYTHON NAMES python3 REQUIRED)
    else()
      find_program(MIRELO_ASSETS_PYTHON NAMES python3)
    endif()
  endif()
  set(MIRELO_ASSETS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "the assets folder")
  set(MIRELO_ASSETS_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generator/generate.py
      CACHE INTERNAL "the asset generator")

  # Rewrites every asset in the source tree (commit the result).
  add_custom_target(mirelo_assets_generate
    COMMAND ${MIRELO_ASSETS_PYTHON} ${MIRELO_ASSETS_GENERATOR} --out ${MIRELO_ASSETS_DIR}
    COMMENT "Generating the pictures and sounds into ${MIRELO_ASSETS_DIR}"
    VERBATIM)

  # One PNG of every picture at 1x and 3x, for review (not committed).
  add_custom_target(mirelo_assets_contact_sheet
    COMMAND ${MIRELO_ASSETS_PYTHON} ${MIRELO_ASSETS_GENERATOR}
            --contact-sheet ${CMAKE_BINARY_DIR}/contact-sheet.png
    COMMENT "Writing ${CMAKE_BINARY_DIR}/contact-sheet.png"
    VERBATIM)

  # Stored as they are: the files are a few kilobytes each, and a compressed one is unpacked into
  # a fresh buffer each time it is opened, through the decompressor's code and its context on the
  # heap, where a stored one is read in place.
  qt_add_resources(_mirelo_assets_qrc_sources ${CMAKE_CURRENT_LIST_DIR}/mirelo_assets.qrc
    OPTIONS --no-compress)
  add_library(mirelo_assets STATIC
    ${PROJECT_SOURCE_DIR}/platform/resources.cpp
    ${PROJECT_SOURCE_DIR}/platform/resources.h
    ${_mirelo_assets_qrc_sources}
  )
  target_include_directories(mirelo_assets PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_assets PUBLIC Qt6::Gui PRIVATE mirelo_warnings)
endif()
