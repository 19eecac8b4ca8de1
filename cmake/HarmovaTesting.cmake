# harmova_add_test(<name> SOURCES <files...> [LIBS <targets...>] [QT] [LOCK <resource>] [TIMEOUT <s>])
#
# One GoogleTest executable; its tests are listed by ctest when it runs them.
# QT: the tests run inside a QApplication (tests/support/QtTestMain.cpp), on the
#     offscreen platform unless a display is configured.
# LOCK: tests that use one machine-wide resource (a fixed port, a fixed shared
#       memory name) name it, so ctest never runs two of them at once.
function(harmova_add_test name)
  cmake_parse_arguments(T "QT" "LOCK;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_QT)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  list(APPEND props TIMEOUT ${T_TIMEOUT})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
