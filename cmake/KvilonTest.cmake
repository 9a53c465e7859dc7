# What the sanitizers of a KVILON_SANITIZE build do when a test runs: leaks are checked, undefined
# behaviour prints its stack, and a ThreadSanitizer report that tests/support/tsan.supp does not
# name (each entry there says why) ends the test with a failure.
set(KVILON_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1"
  "UBSAN_OPTIONS=print_stacktrace=1"
  "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")

# kvilon_add_test(NAME SOURCES file... LIBRARIES target...)
# Registers one Qt Test executable with CTest. Every test runs on Qt's offscreen platform so that
# windows can be tested without a display.
function(kvilon_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # GCC 12 at -O2 (the Windows build's) warns of an overlapping copy inside its own string
  # concatenation that cannot happen; the tests' "literal" + string trips it. Only there, only that.
  if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} Qt6::Test)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${KVILON_SANITIZER_ENVIRONMENT}"
    TIMEOUT 600)
  kvilon_label_threaded_test(${name})
endfunction()

# kvilon_label_threaded_test(NAME): the label "threads" on NAME if KVILON_THREADED_TESTS lists it
# (tests/CMakeLists.txt).
function(kvilon_label_threaded_test name)
  if(name IN_LIST KVILON_THREADED_TESTS)
    set_property(TEST ${name} APPEND PROPERTY LABELS threads)
  endif()
endfunction()
