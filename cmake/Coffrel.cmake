# Helpers shared by every subsystem folder.

# coffrel_precompiled_owner(<kind> <libraries ...>)
#   The target coffrel_pch_<kind> owns the precompiled header of cmake/precompiled: core is Core.h (the
#   widget-free libraries), widgets adds Widgets.h, tests adds Tests.h. It is compiled with the flags and macros
#   of the libraries named, the same as the targets that take it (coffrel_precompiled). The headers in them are
#   the C++ library's, Qt's and GoogleTest's, of which each test file parsed about 190,000 lines before its own.
set(COFFREL_PCH_HEADERS_core Core.h)
set(COFFREL_PCH_HEADERS_widgets Core.h Widgets.h)
set(COFFREL_PCH_HEADERS_tests Core.h Widgets.h Tests.h)
function(coffrel_precompiled_owner kind)
  if(NOT COFFREL_PCH)
    return()
  endif()
  set(dir "${PROJECT_SOURCE_DIR}/cmake/precompiled")
  add_library(coffrel_pch_${kind} STATIC "${dir}/Owner.cpp")
  target_link_libraries(coffrel_pch_${kind} PRIVATE ${ARGN})
  if(kind STREQUAL "tests")
    coffrel_test_code(coffrel_pch_tests)
  endif()
  set_target_properties(coffrel_pch_${kind} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  list(TRANSFORM COFFREL_PCH_HEADERS_${kind} PREPEND "${dir}/" OUTPUT_VARIABLE headers)
  target_precompile_headers(coffrel_pch_${kind} PRIVATE ${headers})
endfunction()

# coffrel_test_code(<target>)
#   Compiles the test code of <target> with line tables for its debug information where the build type asks for
#   full debug information (RelWithDebInfo): a failing case's backtrace still names files and lines, and a test
#   file compiles in about two thirds of the time (test_reading_windows.cpp 12.6 s instead of 19.1 s), its
#   object less than half the size. The code under test keeps the build type's debug information.
function(coffrel_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# coffrel_precompiled(<target> <core|widgets|tests>)
#   Compiles <target>'s C++ files with the precompiled header of coffrel_pch_<kind>. A file that must not take
#   it (other flags that change the headers' macros) is marked SKIP_PRECOMPILE_HEADERS.
function(coffrel_precompiled target kind)
  if(COFFREL_PCH)
    target_precompile_headers(${target} REUSE_FROM coffrel_pch_${kind})
  endif()
endfunction()
#
# coffrel_add_subsystem(<name> [PARTS ...] [LINKS ...] [WIDGET_LINKS ...] [PRIVATE_LINKS ...])
#   Builds src/<name>/*.cpp (and any .qrc there) into the static library <name>, which must not use
#   Qt Widgets, and src/<name>/widgets/*.cpp into <name>_widgets, which links <name> and Qt Widgets.
#   PARTS names subfolders of src/<name> whose sources belong to the widget-free library too (the drawing
#   folder's pixels/). Sources are picked up by glob, so adding a file needs no edit here.
function(coffrel_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "PARTS;LINKS;WIDGET_LINKS;PRIVATE_LINKS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB core_src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.qrc")
  foreach(part IN LISTS ARG_PARTS)
    file(GLOB part_src CONFIGURE_DEPENDS "${dir}/${part}/*.cpp" "${dir}/${part}/*.c" "${dir}/${part}/*.h")
    list(APPEND core_src ${part_src})
  endforeach()
  file(GLOB widget_src CONFIGURE_DEPENDS "${dir}/widgets/*.cpp" "${dir}/widgets/*.h" "${dir}/widgets/*.qrc")
  list(FILTER core_src EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${core_src})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  coffrel_precompiled(${name} core)
  if(widget_src)
    add_library(${name}_widgets STATIC ${widget_src})
    target_link_libraries(${name}_widgets PUBLIC ${name} Qt6::Widgets ${ARG_WIDGET_LINKS})
    coffrel_precompiled(${name}_widgets widgets)
  else()
    add_library(${name}_widgets INTERFACE)
    target_link_libraries(${name}_widgets INTERFACE ${name} Qt6::Widgets ${ARG_WIDGET_LINKS})
  endif()
endfunction()

# coffrel_add_tests(<name> [LINKS ...] [XVFB] [ASAN_OPTIONS <options>])
#   Builds tests/<name>/*.cpp into one GoogleTest executable test_<name> with the shared test main,
#   registers every case with CTest, runs it without a display, each case in its own temporary
#   COFFREL_HOME. With XVFB the cases run under xvfb-run (OpenGL tests). In the AddressSanitizer build
#   (COFFREL_ASAN) ASAN_OPTIONS are added to the sanitizer's options of these cases.
function(coffrel_add_tests name)
  cmake_parse_arguments(ARG "XVFB" "ASAN_OPTIONS" "LINKS" ${ARGN})
  set(data_dir "${CMAKE_CURRENT_SOURCE_DIR}/data")
  file(GLOB test_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  # The folder of the test data comes from a source made for the target, not from a macro on every file's
  # compile command: those stay the same in every checkout, for the compiler cache (CMakeLists.txt).
  set(data_src "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_data.cpp")
  file(CONFIGURE OUTPUT "${data_src}" CONTENT
       "// Made by cmake/Coffrel.cmake: the data folder of test_${name}.\n#include \"TestSupport.h\"\n\nQString coffrel::test::dataDir()\n{\n    return QStringLiteral(\"@data_dir@/\");\n}\n"
       @ONLY)
  add_executable(test_${name} ${test_src} "${data_src}")
  target_link_libraries(test_${name} PRIVATE coffrel_testmain ${ARG_LINKS})
  coffrel_precompiled(test_${name} tests)
  coffrel_test_code(test_${name})
  # A sanitized build runs several times slower: waits for other processes and each case's limit grow with it.
  if(COFFREL_ASAN)
    set(slowdown 4)
    set(limit 900)
  else()
    set(slowdown 1)
    set(limit 300)
  endif()
  target_compile_definitions(test_${name} PRIVATE COFFREL_TEST_SLOWDOWN=${slowdown})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(ARG_XVFB)
    set(env "QT_QPA_PLATFORM=xcb")
    set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a")
  endif()
  # On a display the sanitized tests draw with the Mesa driver that compiles no code (tests/support/test_main.cpp),
  # so that their allocation stacks are whole (fast_unwind_on_malloc=0, see make asan-test), which the leak rules
  # need.
  set(props ENVIRONMENT "${env}")
  if(COFFREL_ASAN AND ARG_ASAN_OPTIONS)
    list(APPEND props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::${ARG_ASAN_OPTIONS}")
  endif()
  gtest_discover_tests(test_${name}
    PROPERTIES ${props} TIMEOUT ${limit}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# Every subsystem library that exists, widgets included, for benchmarks and fuzz targets.
function(coffrel_all_targets out)
  set(result)
  foreach(sub IN LISTS COFFREL_SUBSYSTEMS)
    if(TARGET ${sub})
      list(APPEND result ${sub} ${sub}_widgets)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
