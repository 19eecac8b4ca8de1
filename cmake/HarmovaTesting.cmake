# harmova_qt_test_main()
#
# Defines, on first use, harmova_qt_test_main: the GoogleTest main of the Qt
# test programs (tests/support/QtTestMain.cpp), compiled once for all of them.
# Linking it brings Qt Widgets, Qt Test and GoogleTest with it.
function(harmova_qt_test_main)
  if(TARGET harmova_qt_test_main)
    return()
  endif()
  add_library(harmova_qt_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  target_link_libraries(harmova_qt_test_main PUBLIC Qt6::Widgets Qt6::Test GTest::gtest)
  harmova_test_flags(harmova_qt_test_main)
endfunction()

# harmova_test_flags(<target>)
#
# The flags of test code: the tests, their fixtures and the benchmarks. They
# are the same in the plain and the sanitized build, so the compiler cache
# serves the sanitized build from the plain one; a program that links
# instrumented product code gets the sanitizers' runtimes from that code (see
# harmova_product). Test code carries line tables only in an optimised build
# with debug information: a failure's stack trace and a breakpoint by line
# still work, and compiling the GoogleTest and Qt templates of a test costs a
# quarter less. The product code keeps its full debug information.
function(harmova_test_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endfunction()

# harmova_test_font_environment(<properties variable>)
#
# The panel finds its fonts relative to its own program; a test program lives
# elsewhere in the build, so its tests are told the build's font folder in
# $HARMOVA_FONT_DIR. A separate property from ENVIRONMENT, which holds one
# entry only: gtest_discover_tests splits a list given as a property value.
function(harmova_test_font_environment properties)
  get_property(font_dir GLOBAL PROPERTY HARMOVA_FONT_DIR)
  if(font_dir)
    set(${properties} ${${properties}} ENVIRONMENT_MODIFICATION "HARMOVA_FONT_DIR=set:${font_dir}" PARENT_SCOPE)
  endif()
endfunction()

# harmova_add_test(<name> SOURCES <files...> [LIBS <targets...>] [QT] [LOCK <resource>] [TIMEOUT <s>])
#
# One GoogleTest executable; its tests are listed by ctest when it runs them.
# A parameterised test is named by its case's name or index, never by the
# printed value (bytes of a pointer, for a case without a printer), so that a
# name stays the same from run to run and --rerun-failed finds it.
# QT: the tests run inside a QApplication (tests/support/QtTestMain.cpp), on the
#     offscreen platform unless a display is configured.
# LOCK: tests that use one machine-wide resource (a fixed port, a fixed shared
#       memory name) name it, so ctest never runs two of them at once.
function(harmova_add_test name)
  cmake_parse_arguments(T "QT" "LOCK;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(T_QT)
    harmova_qt_test_main()
  endif()
  add_executable(${name} ${T_SOURCES})
  harmova_test_flags(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_QT)
    target_link_libraries(${name} PRIVATE harmova_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  harmova_test_font_environment(props)
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  list(APPEND props TIMEOUT ${T_TIMEOUT})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()

# harmova_add_test_folder(LIBS <targets...> [EXCEPT <files...>])
#
# Every *Test.cpp in the calling folder becomes one Qt test executable named
# <folder>_<file>, linked with those of the listed targets that exist (a build
# of one deliverable lacks the others'). The files listed in EXCEPT are left to
# the folder's own CMakeLists.txt, for tests built another way.
macro(harmova_add_test_folder)
  cmake_parse_arguments(_F "" "" "LIBS;EXCEPT" ${ARGN})
  set(_libs)
  foreach(_lib IN LISTS _F_LIBS)
    if(TARGET ${_lib})
      list(APPEND _libs ${_lib})
    endif()
  endforeach()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(_except IN LISTS _F_EXCEPT)
    list(REMOVE_ITEM _tests ${CMAKE_CURRENT_SOURCE_DIR}/${_except})
  endforeach()
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(_test IN LISTS _tests)
    get_filename_component(_name ${_test} NAME_WE)
    harmova_add_test(${_folder}_${_name} QT SOURCES ${_test} LIBS ${_libs} QCoro6::Core)
  endforeach()
endmacro()

# harmova_add_live_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [OWN_SESSION])
#
# A Qt test executable whose tests run on a real X server: each test case
# starts its own Xvfb through tests/live/with-xvfb (Qt's xcb platform, a
# private session bus), so pop-ups are real windows placed by the server.
# Label "live". A machine without Xvfb reports the tests as skipped.
# SCREENS <width>x<height>@<scale>...: each case runs once on each of these
# screens instead of the standard one, its name ending in "@<screen>".
# OWN_SESSION: each test case runs in a session bus of its own even where the
# suite runs in one, so no other test's accessibility bus comes or goes in it.
# ALSO_ON <screen> ALSO_FILTER <gtest filter>: the cases the filter selects run
# once more on that screen, their names ending in "@<screen>".
function(harmova_add_live_test name)
  cmake_parse_arguments(T "OWN_SESSION" "TIMEOUT;ALSO_ON;ALSO_FILTER" "SOURCES;LIBS;SCREENS" ${ARGN})
  harmova_qt_test_main()
  add_executable(${name} ${T_SOURCES})
  harmova_test_flags(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} harmova_qt_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(emulator ${PROJECT_SOURCE_DIR}/tests/live/with-xvfb)
  if(T_OWN_SESSION)
    set(emulator dbus-run-session -- ${emulator})
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props LABELS live SKIP_RETURN_CODE 77 TIMEOUT ${T_TIMEOUT})
  harmova_test_font_environment(props)
  if(NOT T_SCREENS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
  endif()
  foreach(screen IN LISTS T_SCREENS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_SUFFIX "@${screen}"
      PROPERTIES ${props} ENVIRONMENT "HARMOVA_LIVE_SCREEN=${screen}")
  endforeach()
  if(T_ALSO_ON)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      TEST_FILTER "${T_ALSO_FILTER}" TEST_SUFFIX "@${T_ALSO_ON}"
      PROPERTIES ${props} ENVIRONMENT "HARMOVA_LIVE_SCREEN=${T_ALSO_ON}")
  endif()
endfunction()

# harmova_test_paths(<target> <name> <path> [<name> <path> ...])
#
# Gives a test or benchmark program the paths of what it runs: each <name>
# defines `testPaths::<name>` of tests/support/TestPaths.h. <path> may hold
# generator expressions. The paths go into one small file written for the
# target, so they never reach the compile line of its other sources: those
# stay free of absolute paths and the compiler cache serves them in any clone.
function(harmova_test_paths target)
  set(content "// Written by the build for ${target}.\n#include \"support/TestPaths.h\"\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name path)
    string(APPEND content "const char* const testPaths::${name} = \"${path}\";\n")
  endwhile()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}-paths.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  target_sources(${target} PRIVATE ${file})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()
