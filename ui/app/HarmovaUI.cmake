# The panel program: main.cpp only; everything else is in the libraries.
add_executable(HarmovaUI ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(HarmovaUI PRIVATE harmova_app)
target_compile_options(HarmovaUI PRIVATE ${HARMOVA_WARNINGS})
