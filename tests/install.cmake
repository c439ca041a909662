# The installed game: the install rules into a scratch prefix (the menu entry and the metainfo
# validated there, the tree played from another folder), and the Debian package, built by
# scripts/package, unpacked with dpkg -x and played the same way. The metainfo is validated
# with the network checks on: it names no address, and an invented one would fail here.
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
    COMMAND appstreamcli validate
            ${_install_prefix}/share/metainfo/${MIRELO_APP_ID}.metainfo.xml)
  add_test(NAME install.tree_plays_from_another_folder
    COMMAND ${_install_dir}/play_installed.sh ${_install_prefix} ${_install_scratch}/play)
  set_tests_properties(install.desktop_entry_validates install.metainfo_validates
    install.tree_plays_from_another_folder PROPERTIES FIXTURES_REQUIRED mirelo_install_tree)

  # The Debian package as a distribution builds it (dpkg-buildpackage in a clean copy of the
  # tree), lintian and the layout checked, then unpacked and played. About a minute on two cores.
  # It builds from the sources, not from this build: the sanitizer builds leave it out.
  if(NOT MIRELO_SANITIZE)
    add_test(NAME package.deb_builds_lints_and_plays
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/package --play ${_install_scratch}/deb)
    set_tests_properties(package.deb_builds_lints_and_plays PROPERTIES TIMEOUT 900 LABELS package)
  endif()
  set_tests_properties(install.tree_plays_from_another_folder PROPERTIES TIMEOUT 120)

  # The programs of the build tree: no run path entry that is empty or relative to the current
  # folder, where a library planted there would be loaded first.
  add_test(NAME build.run_paths_are_absolute
    COMMAND ${_install_dir}/run_paths.sh $<TARGET_FILE:mirelo> $<TARGET_FILE:mirelo-help>
            $<TARGET_FILE:mirelo-sim> $<TARGET_FILE:mirelo_sound_module>)

  # A packager's configuration: the programs alone, without the test and benchmark libraries.
  add_test(NAME build.configures_without_test_libraries
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DOUT=${CMAKE_BINARY_DIR}/install-test/without-tests
            -P ${CMAKE_CURRENT_LIST_DIR}/install/configure_without_tests.cmake)
  set_tests_properties(build.configures_without_test_libraries PROPERTIES TIMEOUT 120)
endif()
