# Shared view components: our own symbol pictures as Qt resources, fontconfig
# for the exact font lookup, and the three font files.
#
# Fonts: scripts/fetch-fonts puts them, with their licences, at build time
# (target harmova_fonts; nothing is fetched when they are already there). A
# failed fetch prints a warning and the panel uses the fallback fonts, so a
# machine without the registry still builds; HARMOVA_REQUIRE_FONTS (on in CI)
# makes it fail the build instead. The library looks for them relative to the
# program: in the installed data folder, reached from the installed binary
# folder (GNUInstallDirs), and the build lays them out the same way beside the
# built panel. No build-tree path is compiled in; tests and benchmarks, which
# live elsewhere in the build, get the folder as $HARMOVA_FONT_DIR (global
# property HARMOVA_FONT_DIR, read by the tests, benchmarks and install rules).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET GLOBAL fontconfig)
target_link_libraries(${target} PRIVATE PkgConfig::FONTCONFIG)

file(GLOB lw_symbol_files RELATIVE ${CMAKE_CURRENT_LIST_DIR}/symbols CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/symbols/*.svg)
set(lw_symbol_paths)
foreach(f IN LISTS lw_symbol_files)
  list(APPEND lw_symbol_paths ${CMAKE_CURRENT_LIST_DIR}/symbols/${f})
endforeach()
qt_add_resources(${target} lw_symbols PREFIX /lw-symbols BASE ${CMAKE_CURRENT_LIST_DIR}/symbols
                 FILES ${lw_symbol_paths})

option(HARMOVA_REQUIRE_FONTS "Fail the build when the panel's font files cannot be fetched" OFF)
include(GNUInstallDirs)
file(RELATIVE_PATH lw_font_dir_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/harmova/fonts)
# The panel program is built in this folder (ui/app/HarmovaUI.cmake).
cmake_path(ABSOLUTE_PATH lw_font_dir_from_program BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE
           OUTPUT_VARIABLE HARMOVA_FONT_DIR)
set_property(GLOBAL PROPERTY HARMOVA_FONT_DIR ${HARMOVA_FONT_DIR})
set(lw_fetch_fonts ${PROJECT_SOURCE_DIR}/scripts/fetch-fonts)
if(HARMOVA_REQUIRE_FONTS)
  list(APPEND lw_fetch_fonts --required)
endif()
add_custom_target(harmova_fonts ALL
  COMMAND ${lw_fetch_fonts} ${HARMOVA_FONT_DIR}
  COMMENT "Fetching the panel's font files (if missing)"
  VERBATIM)
add_dependencies(${target} harmova_fonts)
# A relative path only: the same on every compile line in every checkout.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/LWFonts.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS HARMOVA_FONT_DIR_FROM_PROGRAM="${lw_font_dir_from_program}")
