# Windows-side test programs and the tests that run them under Wine on Xvfb.
# The wrapper (CMAKE_CROSSCOMPILING_EMULATOR) brings up the prefix and display.
find_program(ZIBBER_PYTHON3 python3 REQUIRED)

add_executable(binding-smoke ${CMAKE_CURRENT_LIST_DIR}/binding_smoke.cpp)
target_link_libraries(binding-smoke PRIVATE zibber_binding)
target_link_options(binding-smoke PRIVATE -municode)
add_test(NAME binding-smoke
  COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/run-logged.sh ${PROJECT_BINARY_DIR}/e2e/binding-smoke.txt
          $<TARGET_FILE:binding-smoke> Z:${PROJECT_BINARY_DIR}/e2e/binding-smoke.txt)

add_test(NAME zibber-exe-is-standalone
  COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/check-standalone.sh $<TARGET_FILE:zibber>)

add_test(NAME zibber-exe-resources
  COMMAND ${ZIBBER_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/exe_resources.py $<TARGET_FILE:zibber>
          ${PROJECT_SOURCE_DIR}/res/zibber.ico ${PROJECT_VERSION})

# The probe: lists the toy's top-level windows as JSON, sends messages to them.
add_executable(zibber-probe ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_compile_definitions(zibber-probe PRIVATE _WIN32_WINNT=0x0A00)
target_link_options(zibber-probe PRIVATE -municode)

# The toy with a fault it raises on request, for the crash scenario.
add_executable(zibber-faults WIN32 ${CMAKE_CURRENT_LIST_DIR}/faults_main.cpp)
target_link_libraries(zibber-faults PRIVATE zibber_binding)
target_link_options(zibber-faults PRIVATE -municode)

# The platform's cost of a frame at rest, for scripts/idle-cpu.sh.
add_executable(zibber-frame-baseline WIN32 ${CMAKE_CURRENT_LIST_DIR}/frame_baseline.cpp)
target_link_options(zibber-frame-baseline PRIVATE -municode)

# The toy built to measure its frame (scripts/frame-rate.sh): it counts frames
# and the time of their phases and reports them once a second. Named as the
# toy, so that the probe and the scenarios find it as they find the toy, but
# kept in a folder of its own, away from the program that ships.
add_executable(zibber-frame-stats WIN32 ${PROJECT_SOURCE_DIR}/src/platform/windows/winmain.cpp
  ${PROJECT_SOURCE_DIR}/src/app/tick.cpp ${CMAKE_CURRENT_LIST_DIR}/frame_stats.cpp ${ZIBBER_RESOURCES})
target_compile_definitions(zibber-frame-stats PRIVATE ZIBBER_FRAME_STATS)
target_include_directories(zibber-frame-stats PRIVATE ${ZIBBER_GENERATED_RES})
target_link_libraries(zibber-frame-stats PRIVATE zibber_binding)
target_link_options(zibber-frame-stats PRIVATE -municode)
set_target_properties(zibber-frame-stats PROPERTIES OUTPUT_NAME zibber
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/frame-stats)

# zibber_e2e(NAME MODULE:FUNCTION [DPI N]): one end-to-end scenario, a Python
# function in tests/e2e/scenarios/MODULE.py run against a fresh zibber.exe on
# the test display (in a prefix of its own when DPI is given). What it saw is
# kept under e2e/NAME in the build folder.
function(zibber_e2e name scenario)
  cmake_parse_arguments(E "" "DPI" "" ${ARGN})
  set(dpi_args)
  if(E_DPI)
    set(dpi_args --dpi ${E_DPI})
  endif()
  add_test(NAME e2e-${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/e2e-run.sh ${dpi_args} --
            ${ZIBBER_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/run_scenario.py ${scenario}
            --exe $<TARGET_FILE:zibber> --probe $<TARGET_FILE:zibber-probe>
            --out ${PROJECT_BINARY_DIR}/e2e/${name})
  set_tests_properties(e2e-${name} PROPERTIES TIMEOUT 180 RESOURCE_LOCK zibber-display)
endfunction()

zibber_e2e(balls-appear-and-rest balls:appear_and_rest)
zibber_e2e(ball-drag-and-throw balls:drag_and_throw)
zibber_e2e(ball-grab-while-falling balls:grab_while_falling)
zibber_e2e(ball-double-click balls:double_click)
zibber_e2e(ball-wheel balls:wheel)
zibber_e2e(dither-hotkey balls:dither_hotkey)
zibber_e2e(ball-pop balls:pop_all)
zibber_e2e(ball-close-keys balls:close_keys)
zibber_e2e(ball-bad-input balls:bad_input)
zibber_e2e(balls-at-144-dpi balls:high_dpi DPI 144)

# The measuring build reports its counts once a second, and they add up.
add_test(NAME e2e-frame-stats-report
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/e2e-run.sh --
          ${ZIBBER_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/run_scenario.py frame_rate:reports_each_second
          --exe $<TARGET_FILE:zibber-frame-stats> --probe $<TARGET_FILE:zibber-probe>
          --out ${PROJECT_BINARY_DIR}/e2e/frame-stats-report)
set_tests_properties(e2e-frame-stats-report PROPERTIES TIMEOUT 180 RESOURCE_LOCK zibber-display)

# The desktop icons: a fixture that plays the desktop shell (Wine has none),
# a driver that runs the toy's desktop connection on its own, and the
# scenarios that run them (and the toy) together.
add_executable(desktop-fixture ${CMAKE_CURRENT_LIST_DIR}/desktop_fixture.cpp)
target_link_libraries(desktop-fixture PRIVATE comctl32)
target_link_options(desktop-fixture PRIVATE -municode -mwindows)
add_executable(desk-driver ${CMAKE_CURRENT_LIST_DIR}/desk_driver.cpp)
target_link_libraries(desk-driver PRIVATE zibber_binding)
target_link_options(desk-driver PRIVATE -municode)
foreach(scenario connection connection-300 hung absent toy-strike toy-300 toy-hung toy-absent toy-endsession toy-two-copies changed two-copies
                toy-quit-hung toy-shell-restart toy-delete-repeated toy-killed toy-closeapp toy-crash)
  add_test(NAME desktop-${scenario}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/desktop-scenarios.sh ${scenario} ${PROJECT_BINARY_DIR})
  set_tests_properties(desktop-${scenario} PROPERTIES TIMEOUT 240 RESOURCE_LOCK zibber-display)
endforeach()

# The right-click menu.
zibber_e2e(menu-opens-at-cursor menu:opens_at_cursor)
zibber_e2e(menu-hover-status menu:hover_status)
zibber_e2e(menu-add-bigger-pop-others menu:add_bigger_pop_others)
zibber_e2e(menu-gravity-and-freeze menu:gravity_and_freeze)
zibber_e2e(menu-closing menu:closing)
zibber_e2e(menu-dither-hotkey menu:dither_hotkey_in_menu)
zibber_e2e(menu-popped-target menu:popped_target)
zibber_e2e(menu-quit-puts-icons-home menu:quit_puts_icons_home)
zibber_e2e(menu-dither-hint-whole menu:dither_hint_whole)
zibber_e2e(menu-dither-hint-whole-144-dpi menu:dither_hint_whole DPI 144)
