# The font test knows where the build put the font files, and whether this
# build insists on them (then their absence fails it instead of skipping it).
target_compile_definitions(kit_LWComponentsTest PRIVATE
  HARMOVA_TEST_FONT_DIR="${CMAKE_BINARY_DIR}/fonts"
  $<$<BOOL:${HARMOVA_REQUIRE_FONTS}>:HARMOVA_FONTS_REQUIRED>)
