# The panel program: main.cpp only; everything else is in harmova_ui.
add_executable(HarmovaUI ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(HarmovaUI PRIVATE harmova_ui)
