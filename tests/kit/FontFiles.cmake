# The font test knows where the build put the font files, and whether this
# build insists on them (then their absence fails it instead of skipping it).
harmova_test_paths(kit_LWComponentsTest fontDir "${CMAKE_BINARY_DIR}/fonts")
target_compile_definitions(kit_LWComponentsTest PRIVATE $<$<BOOL:${HARMOVA_REQUIRE_FONTS}>:HARMOVA_FONTS_REQUIRED>)
