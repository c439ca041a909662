# Runs the window album in one way or several and checks what it shows.
#   japanese  the default: every window in Japanese, Qt's own strings too
#   english   --language en: every text in English and inside its button or menu bar
#   locales   the default under C, C.UTF-8, en_US.UTF-8 and ja_JP.UTF-8: the same pictures
#   choice    English by --language, by MIRELO_LANGUAGE and by the menu entry's action; never by
#             the locale; an unknown language refused
# Each run gets a private runtime folder; the albums stay in OUT for a person to look at.
#   cmake -DALBUM=program -DDESKTOP=file.desktop -DMODE=mode -DOUT=folder -P album.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/runtime)
file(CHMOD ${OUT}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} ${OUT}/runtime)
set(ENV{QT_QPA_PLATFORM} offscreen)
unset(ENV{MIRELO_LANGUAGE})
unset(ENV{LANGUAGE})
unset(ENV{FC_LANG})

# album(NAME <run> [LOCALE <name>] [ENV <k=v>...] [EXPECT ja|en] [ARGS ...]): output in OUT/<run>.
function(album)
  cmake_parse_arguments(A "" "NAME;LOCALE;EXPECT;STATUS" "ENV;ARGS" ${ARGN})
  set(environment LC_ALL=${A_LOCALE} LANG=${A_LOCALE} ${A_ENV})
  if(NOT A_LOCALE)
    set(environment LC_ALL=C LANG=C ${A_ENV})
  endif()
  set(expect)
  if(A_EXPECT)
    set(expect --expect ${A_EXPECT})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
                          ${ALBUM} ${OUT}/${A_NAME} ${expect} ${A_ARGS}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT DEFINED A_STATUS)
    set(A_STATUS 0)
  endif()
  if(NOT status STREQUAL A_STATUS)
    message(FATAL_ERROR "album ${A_NAME} (${environment} ${A_ARGS}) ended with ${status}, "
                        "not ${A_STATUS}:\n${output}${errors}")
  endif()
  set(album_output "${output}" PARENT_SCOPE)
endfunction()

# Fails unless the album of run `name` shows `text` as the title window's start button.
function(expect_start_button name text)
  file(READ ${OUT}/${name}/texts.txt texts)
  string(FIND "\n${texts}" "\ntitle\t${text}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the start button does not read \"${text}\"")
  endif()
endfunction()

# Fails unless the album of run `name` shows each "window<TAB>text" line of the rest.
function(expect_texts name)
  file(READ ${OUT}/${name}/texts.txt texts)
  foreach(line IN LISTS ARGN)
    string(FIND "\n${texts}" "\n${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: no \"${line}\" among the texts shown:\n${texts}")
    endif()
  endforeach()
endfunction()

if(MODE STREQUAL "japanese")
  album(NAME ja EXPECT ja)
  expect_start_button(ja "ゲーム スタート")
  # The game's own texts, as they have always read in Japanese.
  expect_texts(ja "title\tMirelo Ver1.00" "hiscore-entry\tYoure Name"
               "hiscore-entry\tPlease Your Name" "hiscore\tHi-Score Rank Top 5"
               "version\tversion1.00" "error\tエラー番号  53 ファイルが見つかりません。")
elseif(MODE STREQUAL "english")
  album(NAME en EXPECT en ARGS --language en)
  expect_start_button(en "Start Game")
  # English as an English reader writes it; the error box names the file and what to do.
  expect_texts(en "title\tMirelo Version 1.00" "hiscore-entry\tYour Name"
               "hiscore-entry\tPlease enter your name" "hiscore\tTop 5 Hi-Scores"
               "version\tVersion 1.00"
               "error\tError number 53 File not found.  File: /home/player/Mirelo.Rnk The game starts with an empty ranking and makes this file when it saves the ranking.")
elseif(MODE STREQUAL "locales")
  # The locales built into a private folder: the machine may have only C and POSIX.
  file(MAKE_DIRECTORY ${OUT}/locales)
  foreach(locale IN ITEMS ja_JP en_US)
    execute_process(COMMAND localedef -i ${locale} -f UTF-8 ${OUT}/locales/${locale}.UTF-8
                    RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/locales/${locale}.UTF-8)
      message(FATAL_ERROR "localedef ${locale} failed (${status}): ${errors}")
    endif()
  endforeach()
  set(runs C C.UTF-8 en_US.UTF-8 ja_JP.UTF-8)
  foreach(locale IN LISTS runs)
    album(NAME ${locale} LOCALE ${locale} ENV LOCPATH=${OUT}/locales EXPECT ja)
    string(REGEX MATCH "locale: ([^\n]*)" found "${album_output}")
    set(had "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "\\..*" "" base "${locale}")
    if(NOT had STREQUAL base)
      message(FATAL_ERROR "the run under ${locale} had the locale ${had}")
    endif()
  endforeach()
  file(GLOB pictures RELATIVE ${OUT}/C ${OUT}/C/*.png)
  list(LENGTH pictures count)
  if(count LESS 10)
    message(FATAL_ERROR "only ${count} pictures in the album")
  endif()
  set(differing "")
  foreach(locale IN ITEMS C.UTF-8 en_US.UTF-8 ja_JP.UTF-8)
    foreach(picture IN LISTS pictures)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/C/${picture}
                              ${OUT}/${locale}/${picture} RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        string(APPEND differing "  ${locale}/${picture}\n")
      endif()
    endforeach()
  endforeach()
  if(differing)
    message(FATAL_ERROR "pictures that differ from the C locale's (in ${OUT}):\n${differing}")
  endif()
elseif(MODE STREQUAL "choice")
  # The menu entry's action, as the desktop runs it: its Exec line, less the program.
  file(STRINGS ${DESKTOP} lines)
  set(in_action FALSE)
  set(action_args "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[")
      set(in_action FALSE)
      if(line STREQUAL "[Desktop Action english]")
        set(in_action TRUE)
      endif()
    elseif(in_action AND line MATCHES "^Exec=mirelo (.*)$")
      separate_arguments(action_args UNIX_COMMAND "${CMAKE_MATCH_1}")
    elseif(in_action AND line STREQUAL "Name=Play in English")
      set(named TRUE)
    endif()
  endforeach()
  if(NOT action_args OR NOT named)
    message(FATAL_ERROR "${DESKTOP} has no \"Play in English\" action that starts mirelo")
  endif()
  album(NAME option ARGS --language en)
  expect_start_button(option "Start Game")
  album(NAME variable ENV MIRELO_LANGUAGE=en)
  expect_start_button(variable "Start Game")
  album(NAME action ARGS ${action_args})
  expect_start_button(action "Start Game")
  # The command line wins over the variable.
  album(NAME option-over-variable ENV MIRELO_LANGUAGE=en ARGS --language ja)
  expect_start_button(option-over-variable "ゲーム スタート")
  # The locale alone, English in every way it can be said, changes nothing.
  album(NAME locale LOCALE en_US.UTF-8 ENV LANGUAGE=en:C LC_MESSAGES=en_US.UTF-8)
  expect_start_button(locale "ゲーム スタート")
  # A variable that names no language is passed over; an option that names none is refused.
  album(NAME bad-variable ENV MIRELO_LANGUAGE=english)
  expect_start_button(bad-variable "ゲーム スタート")
  album(NAME bad-option ARGS --language xx STATUS 2)
endif()
