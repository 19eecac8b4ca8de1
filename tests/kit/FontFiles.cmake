# The font test knows where the build put the font files, and whether this
# build insists on them (then their absence fails it instead of skipping it).
get_property(font_dir GLOBAL PROPERTY HARMOVA_FONT_DIR)
harmova_test_paths(kit_LWComponentsTest fontDir "${font_dir}")
target_compile_definitions(kit_LWComponentsTest PRIVATE $<$<BOOL:${HARMOVA_REQUIRE_FONTS}>:HARMOVA_FONTS_REQUIRED>)
