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
set(scanner_app_paths
  scannerProgram "$<TARGET_FILE:LudwellPluginScanner>"
  scannerFixturePlain "$<TARGET_FILE:scanner_fixture_plain>"
  scannerFixtureCrash "$<TARGET_FILE:scanner_fixture_crash>"
  scannerFixtureOddNames "$<TARGET_FILE:scanner_fixture_odd_names>"
  scannerFixtureExit "$<TARGET_FILE:scanner_fixture_exit>"
  scannerFixtureLv2MetadataDir "${SCANNER_FIXTURE_LV2_METADATA_DIR}")
add_dependencies(ScannerAppTests LudwellPluginScanner
  scanner_fixture_plain scanner_fixture_crash scanner_fixture_odd_names scanner_fixture_exit)

# The JUCE-built plug-in exists only when the JUCE CMake functions were available.
if(TARGET scanner_fixture_gain_VST3 AND TARGET scanner_fixture_gain_LV2)
  target_compile_definitions(ScannerAppTests PRIVATE HARMOVA_HAVE_JUCE_PLUGIN_FIXTURES)
  list(APPEND scanner_app_paths
    scannerFixtureJuceVst3Library "$<TARGET_FILE:scanner_fixture_gain_VST3>"
    scannerFixtureJuceLv2Library "$<TARGET_FILE:scanner_fixture_gain_LV2>")
  add_dependencies(ScannerAppTests scanner_fixture_gain_VST3 scanner_fixture_gain_LV2)
endif()
harmova_test_paths(ScannerAppTests ${scanner_app_paths})
