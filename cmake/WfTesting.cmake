# One place that registers tests with the environment every test runs in:
# headless Qt, UTF-8 locale, fixed time zone.
find_package(GTest REQUIRED)
include(GoogleTest)

# The environment of a test run under the system locale `locale` (LANG and LC_ALL).
function(wf_test_env out locale)
  set(${out} "QT_QPA_PLATFORM=offscreen;LANG=${locale};LC_ALL=${locale};TZ=Asia/Shanghai" PARENT_SCOPE)
endfunction()
wf_test_env(WF_TEST_ENV C.UTF-8)

# wf_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y)
function(wf_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE WF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" WF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} TEST_PREFIX "${name}." PROPERTIES ENVIRONMENT "${WF_TEST_ENV}" DISCOVERY_TIMEOUT 60
                       DISCOVERY_MODE PRE_TEST)
endfunction()

# wf_add_qttest(NAME SOURCES a.cpp LIBS x y): one QtTest executable, one ctest entry. Each run
# writes what a person may look at (PDFs, workbooks) into a folder of its own, WF_TEST_OUTPUT, so
# runs that ctest starts side by side (the same program under two locales) never share a file.
function(wf_add_qttest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE WF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" WF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${WF_TEST_ENV};WF_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/${name}"
                       TIMEOUT 300)
endfunction()

# wf_add_test_folder(PREFIX p_ TESTS test_a.cpp qtest_b.cpp LIBS x y): every test_*.cpp named
# becomes one GoogleTest executable, every qtest_*.cpp one QtTest executable, each linked with
# LIBS. One file per executable keeps a half-finished file from breaking the others' builds.
function(wf_add_test_folder)
  cmake_parse_arguments(A "" "PREFIX" "TESTS;LIBS" ${ARGN})
  foreach(src ${A_TESTS})
    get_filename_component(stem ${src} NAME_WE)
    if(stem MATCHES "^qtest_")
      wf_add_qttest(${A_PREFIX}${stem} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${src} LIBS ${A_LIBS})
    else()
      wf_add_gtest(${A_PREFIX}${stem} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${src} LIBS ${A_LIBS})
    endif()
  endforeach()
endfunction()

# wf_test_under_locales(EXECUTABLE C en_US.UTF-8 ...): the programs speak Chinese whatever the
# system's language, and what they store, print and export does not change with it. A test
# executable whose windows show calendars, Qt's own texts, dates or numbers runs once more, whole,
# under each locale named (ctest name EXECUTABLE.LANG_<locale>), so that anything following the
# system's language shows up; LANG=C is what a system without a language setting gives.
function(wf_test_under_locales name)
  foreach(locale ${ARGN})
    string(MAKE_C_IDENTIFIER "${locale}" suffix)
    wf_test_env(env ${locale})
    add_test(NAME ${name}.LANG_${suffix} COMMAND ${name})
    set_tests_properties(${name}.LANG_${suffix} PROPERTIES
                         ENVIRONMENT "${env};WF_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/${name}.LANG_${suffix}"
                         TIMEOUT 300)
  endforeach()
endfunction()
