# mirelo-chaos (chaos/): random play against a build of the program on an Xvfb of its own, with a
# hang detector. Run by scripts/chaos against the sanitize-all build.
if(NOT MIRELO_CORE_ONLY)
  find_package(X11 REQUIRED)
  if(NOT X11_XTest_FOUND OR NOT X11_Xdamage_FOUND)
    message(FATAL_ERROR "mirelo-chaos needs XTest and XDamage (libxtst-dev, libxdamage-dev)")
  endif()
  add_executable(mirelo-chaos ${PROJECT_SOURCE_DIR}/chaos/chaos_driver.cpp)
  target_link_libraries(mirelo-chaos PRIVATE mirelo_xvfb_server X11::X11 X11::Xtst X11::Xdamage
                        mirelo_warnings)
  set_target_properties(mirelo-chaos PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endif()
