# The window class is set, and the window manager's answers are watched,
# through the X connection Qt opened.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(harmova_platform PRIVATE PkgConfig::XCB)
