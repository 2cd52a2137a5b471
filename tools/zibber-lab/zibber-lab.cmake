# zibber-lab: the native developer tool. Each subcommand lives in its own
# cmd_*.cpp and registers itself.
find_package(PNG REQUIRED)
find_package(nlohmann_json REQUIRED)
file(GLOB ZIBBER_LAB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(zibber-lab ${ZIBBER_LAB_SOURCES})
target_include_directories(zibber-lab PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zibber-lab PRIVATE fakewin zibber_core PNG::PNG nlohmann_json::nlohmann_json)

# The tool's own checks: bad arguments are refused cleanly.
add_test(NAME zibber-lab-cli COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../tests/tools/lab-cli.sh $<TARGET_FILE:zibber-lab>)

# The committed application icon is what the tool makes today.
add_test(NAME icon-up-to-date
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../tests/tools/icon-up-to-date.sh $<TARGET_FILE:zibber-lab>
          ${PROJECT_SOURCE_DIR}/res/zibber.ico)

# What the tool draws and simulates is, bit for bit, what it was when the
# digests in tests/tools/pinned were taken.
add_test(NAME pinned-outputs
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../tests/tools/pinned-outputs.sh $<TARGET_FILE:zibber-lab>)
