# Installs the build into an empty scratch prefix and checks that every file the game needs is
# there.   cmake -DBUILD=<build folder> -DPREFIX=<scratch prefix> -P install_tree.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
set(expected
  bin/mirelo
  libexec/mirelo/mirelo-help
  share/mirelo/Mirelo.hlp
  share/mirelo/Mirelo.Rnk
  share/applications/${APP_ID}.desktop
  share/metainfo/${APP_ID}.metainfo.xml
  share/man/man6/mirelo.6
  share/doc/mirelo/copyright)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
set(missing)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
file(GLOB_RECURSE module RELATIVE ${PREFIX} ${PREFIX}/lib*/mirelo-sound.so)
if(NOT module)
  list(APPEND missing "lib.../mirelo/mirelo-sound.so")
endif()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
message(STATUS "installed into ${PREFIX}")
