# zovra_add_test(NAME n SOURCES ... [LIBS ...] [ENV wrapper] [LABELS ...] [TIMEOUT s])
# ENV names what the test needs around it: none (offscreen Qt), xvfb (own X server),
# xvfb-wm (own X server with a window manager), pulse (own PulseAudio server with a fed
# microphone and a speaker loopback), or any other wrapper in scripts/test-env/. Any test
# runs alone with `ctest -R`.
set(ZOVRA_TEST_ENV_DIR ${CMAKE_SOURCE_DIR}/scripts/test-env)

# NAME=value items that every test runs with beside its own (the asan preset sets the
# sanitizers' options here).
set(ZOVRA_TEST_ENVIRONMENT "" CACHE STRING "NAME=value items that every test runs with")

function(zovra_test_environment test)
  if(ZOVRA_TEST_ENVIRONMENT)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${ZOVRA_TEST_ENVIRONMENT})
  endif()
endfunction()

function(zovra_add_test)
  cmake_parse_arguments(T "" "NAME;ENV;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_ENV)
    set(T_ENV none)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE test_support ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  zovra_warnings(${T_NAME})
  if(T_ENV STREQUAL "none")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    add_test(NAME ${T_NAME} COMMAND ${ZOVRA_TEST_ENV_DIR}/${T_ENV} $<TARGET_FILE:${T_NAME}>)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_ENV};${T_LABELS}")
  zovra_test_environment(${T_NAME})
endfunction()
