# LudwellPluginScanner run as a separate process against the fixture plug-ins of
# tests/fixtures/scanner-plugins and the LV2 plug-ins installed on the system.
if(NOT TARGET LudwellPluginScanner)
  return()
endif()

find_package(EXPAT REQUIRED)
file(GLOB scanner_app_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ScannerApp*Test.cpp)
harmova_add_test(ScannerAppTests
  SOURCES ${scanner_app_tests} ScannerProcess.cpp ScannerXml.cpp
  LIBS EXPAT::EXPAT
  TIMEOUT 120)
target_compile_definitions(ScannerAppTests PRIVATE
  SCANNER_PROGRAM="$<TARGET_FILE:LudwellPluginScanner>"
  SCANNER_FIXTURE_PLAIN="$<TARGET_FILE:scanner_fixture_plain>"
  SCANNER_FIXTURE_CRASH="$<TARGET_FILE:scanner_fixture_crash>"
  SCANNER_FIXTURE_ODD_NAMES="$<TARGET_FILE:scanner_fixture_odd_names>"
  SCANNER_FIXTURE_EXIT="$<TARGET_FILE:scanner_fixture_exit>"
  SCANNER_FIXTURE_LV2_METADATA_DIR="${SCANNER_FIXTURE_LV2_METADATA_DIR}")
add_dependencies(ScannerAppTests LudwellPluginScanner
  scanner_fixture_plain scanner_fixture_crash scanner_fixture_odd_names scanner_fixture_exit)

# The JUCE-built plug-in exists only when the JUCE CMake functions were available.
if(TARGET scanner_fixture_gain_VST3 AND TARGET scanner_fixture_gain_LV2)
  target_compile_definitions(ScannerAppTests PRIVATE
    SCANNER_FIXTURE_JUCE_VST3_LIBRARY="$<TARGET_FILE:scanner_fixture_gain_VST3>"
    SCANNER_FIXTURE_JUCE_LV2_LIBRARY="$<TARGET_FILE:scanner_fixture_gain_LV2>")
  add_dependencies(ScannerAppTests scanner_fixture_gain_VST3 scanner_fixture_gain_LV2)
endif()
