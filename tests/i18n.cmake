# The interface's languages: the window album (every window, menu and box in one language), the
# English catalogue's completeness, the same look under every locale, and the language chosen by
# name only.
if(NOT MIRELO_CORE_ONLY)
  set(_i18n_dir ${CMAKE_CURRENT_LIST_DIR}/i18n)
  add_executable(mirelo_window_album ${_i18n_dir}/window_album.cpp)
  target_include_directories(mirelo_window_album PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_window_album PRIVATE
    mirelo_mainfrm_test_support mirelo_dialogs mirelo_command_line mirelo_language
    mirelo_help_viewer mirelo_paths mirelo_common mirelo_desktop mirelo_warnings)
  # Beside the game, so that it finds the catalogues and the help as the game does.
  set_target_properties(mirelo_window_album PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  add_dependencies(mirelo_window_album mirelo_lrelease mirelo_help_file)

  set(_i18n_run ${CMAKE_COMMAND} -DALBUM=$<TARGET_FILE:mirelo_window_album>
      -DDESKTOP=${PROJECT_BINARY_DIR}/dist/${MIRELO_APP_ID}.desktop)
  foreach(mode IN ITEMS japanese english locales choice)
    add_test(NAME i18n.${mode}
             COMMAND ${_i18n_run} -DMODE=${mode} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/album-${mode}
                     -P ${_i18n_dir}/album.cmake)
  endforeach()

  # The catalogue holds the English of every text the sources mark, and nothing else.
  string(REPLACE ";" "\n" _i18n_sources "${MIRELO_TRANSLATED_SOURCES}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/i18n-sources.lst "${_i18n_sources}\n")
  add_test(NAME i18n.catalogue
           COMMAND ${CMAKE_COMMAND} -DLUPDATE=$<TARGET_FILE:Qt6::lupdate>
                   -DSOURCES=${CMAKE_CURRENT_BINARY_DIR}/i18n-sources.lst
                   "-DTS_FILES=${MIRELO_TS_FILES}" -DOUT=${CMAKE_CURRENT_BINARY_DIR}/catalogue
                   -P ${_i18n_dir}/catalogue.cmake)
endif()
