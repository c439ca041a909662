# mirelo-chaos (chaos/): random play against a build of the program on an Xvfb of its own, with a
# hang detector. The suite runs it for a short while with a fixed seed; scripts/chaos runs it
# against the sanitize-all build for as long as asked.
if(NOT MIRELO_CORE_ONLY)
  find_package(X11 REQUIRED)
  if(NOT X11_XTest_FOUND OR NOT X11_Xdamage_FOUND)
    message(FATAL_ERROR "mirelo-chaos needs XTest and XDamage (libxtst-dev, libxdamage-dev)")
  endif()
  add_executable(mirelo-chaos ${PROJECT_SOURCE_DIR}/chaos/chaos_driver.cpp)
  target_link_libraries(mirelo-chaos PRIVATE mirelo_xvfb_server X11::X11 X11::Xtst X11::Xdamage
                        mirelo_warnings)
  set_target_properties(mirelo-chaos PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

  set(MIRELO_CHAOS_SECONDS 20 CACHE STRING "How long the suite's chaos run lasts")
  set(MIRELO_CHAOS_SEED 20261220 CACHE STRING "The seed of the suite's chaos run")
  add_test(NAME chaos
           COMMAND mirelo-chaos --program $<TARGET_FILE:mirelo>
                   --seconds ${MIRELO_CHAOS_SECONDS} --seed ${MIRELO_CHAOS_SEED}
                   --backpic-corpus ${CMAKE_CURRENT_LIST_DIR}/mainfrm/backpic
                   --replay-corpus ${CMAKE_CURRENT_LIST_DIR}/scenarios/recordings
                   --lsan-suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp)
  # Full unwinding on allocation: the suppressions name Qt's frames, which the fast unwinder
  # never reaches (Debian's Qt has no frame pointers). It costs the copies about 5x the CPU, so it
  # is for the chaos runs only (scripts/chaos gives the same).
  set(MIRELO_CHAOS_LSAN_OPTIONS
      "suppressions=${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0:malloc_context_size=12")
  set_tests_properties(chaos PROPERTIES LABELS chaos TIMEOUT 300
                       ENVIRONMENT "LSAN_OPTIONS=${MIRELO_CHAOS_LSAN_OPTIONS}")

  # The driver itself: a stand-in program that freezes, stops drawing, crashes, reports, hides or
  # litters must be caught, each with its own finding.
  add_executable(mirelo_chaos_faulty_program ${CMAKE_CURRENT_LIST_DIR}/chaos/faulty_program.cpp)
  target_link_libraries(mirelo_chaos_faulty_program PRIVATE Qt6::Widgets mirelo_warnings)
  set_target_properties(mirelo_chaos_faulty_program PROPERTIES AUTOMOC OFF)
  # A sanitizer build turns the crash into its own report.
  foreach(_fault_and_finding IN ITEMS
          "freeze@hangs: no answer to _NET_WM_PING"
          "blank@hangs: no repaint 5 s after an expose"
          "crash@(crashed: killed by signal 11|reported: .*AddressSanitizer: SEGV)"
          "report@reported: ==1==ERROR: AddressSanitizer: heap-use-after-free"
          "windowless@runs on with no window"
          "leftover@left behind in the working folder: Mirelo.Rnk.tmp")
    string(REPLACE "@" ";" _pair "${_fault_and_finding}")
    list(GET _pair 0 _fault)
    list(GET _pair 1 _finding)
    add_test(NAME chaos.catches_${_fault}
             COMMAND mirelo-chaos --program $<TARGET_FILE:mirelo_chaos_faulty_program>
                     --seconds 12 --seed 1 --discard)
    set_tests_properties(chaos.catches_${_fault} PROPERTIES
      LABELS chaos TIMEOUT 120 ENVIRONMENT "MIRELO_CHAOS_FAULT=${_fault}"
      PASS_REGULAR_EXPRESSION "FAILED \\(seed 1, after [0-9.]+ s\\): .*${_finding}")
  endforeach()

  # A leak of our own still reports in a chaos run with the suppressions in force, from a program
  # that also starts the Qt D-Bus thread the suppressions cover.
  if(MIRELO_SANITIZE)
    add_executable(mirelo_leaky_program ${CMAKE_CURRENT_LIST_DIR}/sanitizer/leaky_program.cpp)
    target_link_libraries(mirelo_leaky_program PRIVATE Qt6::Widgets mirelo_warnings)
    set_target_properties(mirelo_leaky_program PROPERTIES AUTOMOC OFF)
    add_test(NAME chaos.catches_own_leak
             COMMAND mirelo-chaos --program $<TARGET_FILE:mirelo_leaky_program>
                     --seconds 12 --seed 1 --discard
                     --lsan-suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp)
    set_tests_properties(chaos.catches_own_leak PROPERTIES
      LABELS chaos TIMEOUT 120 ENVIRONMENT "LSAN_OPTIONS=${MIRELO_CHAOS_LSAN_OPTIONS}"
      PASS_REGULAR_EXPRESSION
        "FAILED \\(seed 1, after [0-9.]+ s\\): copy [0-9]+ reported: ==[0-9]+==ERROR: LeakSanitizer: detected memory leaks.*Direct leak of 77 byte.*loseABlockOnPurpose")
  endif()
endif()
