# Where the program finds its files: the installed tree's folders relative to the program's own
# folder, so that the tree works under whatever prefix it is unpacked to.
function(mirelo_from_bindir out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  file(RELATIVE_PATH relative "${CMAKE_INSTALL_FULL_BINDIR}" "${dir}")
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

if(NOT MIRELO_CORE_ONLY)
  mirelo_from_bindir(_data_from_bin ${MIRELO_INSTALL_DATADIR})
  mirelo_from_bindir(_module_from_bin ${MIRELO_INSTALL_MODULEDIR})
  mirelo_from_bindir(_libexec_from_bin ${MIRELO_INSTALL_LIBEXECDIR})
  add_library(mirelo_paths STATIC ${CMAKE_CURRENT_LIST_DIR}/paths.cpp)
  target_include_directories(mirelo_paths PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(mirelo_paths PRIVATE
    MIRELO_DATA_FROM_BIN="${_data_from_bin}"
    MIRELO_MODULE_FROM_BIN="${_module_from_bin}"
    MIRELO_LIBEXEC_FROM_BIN="${_libexec_from_bin}")
  target_link_libraries(mirelo_paths PUBLIC mirelo_common Qt6::Core PRIVATE mirelo_warnings)
endif()
