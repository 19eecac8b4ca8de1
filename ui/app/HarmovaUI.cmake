# The panel program: main.cpp only; everything else is in the libraries.
harmova_product(HarmovaUI EXECUTABLE SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LINKS harmova_app)
# The version --version prints.
target_compile_definitions(harmova_app PRIVATE HARMOVA_VERSION="${PROJECT_VERSION}")
