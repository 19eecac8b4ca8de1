# LudwellPluginScanner, the windowless scan program, and the thin subclasses of JUCE's
# stock VST3 and LV2 formats that addHarmovaPluginFormats registers. Included from
# scanner/CMakeLists.txt once ludwell_juce and ludwell_clap_host exist.

add_library(ludwell_stock_formats STATIC
  HarmovaVST3Format.cpp
  HarmovaLV2Format.cpp
  PluginPathVariable.cpp
  PrivateTemporaryFolder.cpp
  StandardErrorHold.cpp)
target_include_directories(ludwell_stock_formats PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ludwell_stock_formats PUBLIC ludwell_scan_rules ludwell_juce)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(ludwell_stock_formats PRIVATE ${HARMOVA_WARNINGS})
endif()
# addHarmovaPluginFormats (in the CLAP host) registers these formats.
target_link_libraries(ludwell_clap_host PUBLIC ludwell_stock_formats)

add_executable(LudwellPluginScanner PluginScanner.cpp)
target_link_libraries(LudwellPluginScanner PRIVATE ludwell_clap_host ludwell_stock_formats ludwell_juce)
set_target_properties(LudwellPluginScanner PROPERTIES OUTPUT_NAME LudwellPluginScanner)
if(HARMOVA_SANITIZE)
  target_sources(LudwellPluginScanner PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(LudwellPluginScanner PRIVATE ${HARMOVA_WARNINGS})
endif()
