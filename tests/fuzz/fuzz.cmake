# The world fuzzer as one bounded test of the sanitizer build. It is a clang
# project of its own (tests/fuzz/CMakeLists.txt), built by its run script.
find_program(ZIBBER_CLANGXX clang++)
if(ZIBBER_CLANGXX)
  add_test(NAME world-fuzzer COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh 60 ${PROJECT_BINARY_DIR}/fuzz)
  set_tests_properties(world-fuzzer PROPERTIES TIMEOUT 900)
endif()
