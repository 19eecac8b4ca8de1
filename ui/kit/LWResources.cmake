# Shared view components: our own symbol pictures as Qt resources, fontconfig
# for the exact font lookup, and the three font files.
#
# Fonts: scripts/fetch-fonts puts them into <build>/fonts at build time
# (target harmova_fonts; nothing is fetched when they are already there). A
# failed fetch prints a warning and the panel uses the fallback fonts, so a
# machine without the registry still builds; HARMOVA_REQUIRE_FONTS (on in CI)
# makes it fail the build instead. The library registers them from
# <program dir>/fonts, then from that build folder (HARMOVA_BUILD_FONT_DIR),
# then from $HARMOVA_FONT_DIR.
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
set(HARMOVA_FONT_DIR ${CMAKE_BINARY_DIR}/fonts)
set(lw_fetch_fonts ${PROJECT_SOURCE_DIR}/scripts/fetch-fonts)
if(HARMOVA_REQUIRE_FONTS)
  list(APPEND lw_fetch_fonts --required)
endif()
add_custom_target(harmova_fonts ALL
  COMMAND ${lw_fetch_fonts} ${HARMOVA_FONT_DIR}
  COMMENT "Fetching the panel's font files (if missing)"
  VERBATIM)
add_dependencies(${target} harmova_fonts)
# On the one source that reads it: an absolute path on every compile line of
# the library would keep the compiler cache from serving another checkout.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/LWFonts.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS HARMOVA_BUILD_FONT_DIR="${HARMOVA_FONT_DIR}")
