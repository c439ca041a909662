# The installed game: the install rules into a scratch prefix (the menu entry and the metainfo
# validated there, the tree played from another folder), and the Debian package, unpacked with
# dpkg -x and played the same way.
if(NOT MIRELO_CORE_ONLY)
  set(_install_dir ${CMAKE_CURRENT_LIST_DIR}/install)
  set(_install_scratch ${CMAKE_BINARY_DIR}/install-test)
  set(_install_prefix ${_install_scratch}/prefix)

  add_test(NAME install.tree
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${_install_prefix}
            -DAPP_ID=${MIRELO_APP_ID} -P ${_install_dir}/install_tree.cmake)
  set_tests_properties(install.tree PROPERTIES FIXTURES_SETUP mirelo_install_tree)

  add_test(NAME install.desktop_entry_validates
    COMMAND desktop-file-validate ${_install_prefix}/share/applications/${MIRELO_APP_ID}.desktop)
  add_test(NAME install.metainfo_validates
    COMMAND appstreamcli validate --no-net
            ${_install_prefix}/share/metainfo/${MIRELO_APP_ID}.metainfo.xml)
  add_test(NAME install.tree_plays_from_another_folder
    COMMAND ${_install_dir}/play_installed.sh ${_install_prefix} ${_install_scratch}/play)
  set_tests_properties(install.desktop_entry_validates install.metainfo_validates
    install.tree_plays_from_another_folder PROPERTIES FIXTURES_REQUIRED mirelo_install_tree)

  add_test(NAME package.deb
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DOUT=${_install_scratch}/deb
            -P ${_install_dir}/deb_package.cmake)
  set_tests_properties(package.deb PROPERTIES FIXTURES_SETUP mirelo_deb)
  add_test(NAME package.unpacked_deb_plays_from_another_folder
    COMMAND ${_install_dir}/unpacked_deb_plays.sh ${_install_scratch}/deb
            ${_install_scratch}/unpacked)
  set_tests_properties(package.unpacked_deb_plays_from_another_folder PROPERTIES
    FIXTURES_REQUIRED mirelo_deb TIMEOUT 120)
  set_tests_properties(install.tree_plays_from_another_folder PROPERTIES TIMEOUT 120)

  # A packager's configuration: the programs alone, without the test and benchmark libraries.
  add_test(NAME build.configures_without_test_libraries
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DOUT=${CMAKE_BINARY_DIR}/install-test/without-tests
            -P ${CMAKE_CURRENT_LIST_DIR}/install/configure_without_tests.cmake)
  set_tests_properties(build.configures_without_test_libraries PROPERTIES TIMEOUT 120)
endif()
