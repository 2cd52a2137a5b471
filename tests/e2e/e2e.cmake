# Windows-side test programs and the tests that run them under Wine on Xvfb.
# The wrapper (CMAKE_CROSSCOMPILING_EMULATOR) brings up the prefix and display.

add_executable(binding-smoke ${CMAKE_CURRENT_LIST_DIR}/binding_smoke.cpp)
target_link_libraries(binding-smoke PRIVATE zibber_binding)
target_link_options(binding-smoke PRIVATE -municode)
add_test(NAME binding-smoke
  COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/run-logged.sh ${PROJECT_BINARY_DIR}/e2e/binding-smoke.txt
          $<TARGET_FILE:binding-smoke> Z:${PROJECT_BINARY_DIR}/e2e/binding-smoke.txt)

add_test(NAME zibber-exe-is-standalone
  COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/check-standalone.sh $<TARGET_FILE:zibber>)

add_test(NAME zibber-exe-resources
  COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/exe-resources.sh $<TARGET_FILE:zibber> ${PROJECT_SOURCE_DIR}/res/zibber.ico)

# The desktop icons: a fixture that plays the desktop shell (Wine has none),
# a driver that runs the toy's desktop connection on its own, and the
# scenarios that run them (and the toy) together.
add_executable(desktop-fixture ${CMAKE_CURRENT_LIST_DIR}/desktop_fixture.cpp)
target_link_libraries(desktop-fixture PRIVATE comctl32)
target_link_options(desktop-fixture PRIVATE -municode -mwindows)
add_executable(desk-driver ${CMAKE_CURRENT_LIST_DIR}/desk_driver.cpp)
target_link_libraries(desk-driver PRIVATE zibber_binding)
target_link_options(desk-driver PRIVATE -municode)
foreach(scenario connection connection-300 hung absent)
  add_test(NAME desktop-${scenario}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/desktop-scenarios.sh ${scenario} ${PROJECT_BINARY_DIR})
  set_tests_properties(desktop-${scenario} PROPERTIES TIMEOUT 240 RESOURCE_LOCK wine-display)
endforeach()
