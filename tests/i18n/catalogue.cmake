# Fails when a catalogue is not what lupdate makes of today's sources: a text with no
# translation (new, or changed where it stands), or a translation whose text is gone.
#   cmake -DLUPDATE=lupdate -DSOURCES=list-file -DTS_FILES=a.ts;b.ts -DOUT=folder -P catalogue.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(problems "")
foreach(ts IN LISTS TS_FILES)
  get_filename_component(name ${ts} NAME)
  file(READ ${ts} committed)
  foreach(mark IN ITEMS unfinished vanished obsolete)
    string(FIND "${committed}" "type=\"${mark}\"" at)
    if(NOT at EQUAL -1)
      string(APPEND problems "${name}: a message marked ${mark}\n")
    endif()
  endforeach()
  # lupdate keeps what it can of the copy, as it would of the committed file.
  configure_file(${ts} ${OUT}/${name} COPYONLY)
  execute_process(COMMAND ${LUPDATE} -silent -locations none -no-obsolete @${SOURCES}
                          -ts ${OUT}/${name}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(APPEND problems "${name}: lupdate failed (${status}): ${output}\n")
    continue()
  endif()
  file(READ ${OUT}/${name} updated)
  if(NOT updated STREQUAL committed)
    execute_process(COMMAND diff -u ${ts} ${OUT}/${name} OUTPUT_VARIABLE difference)
    string(APPEND problems "${name} is not up to date with the sources (new, changed or "
                           "unused texts; build the target mirelo_lupdate and translate):\n"
                           "${difference}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "catalogues complete: ${TS_FILES}")
