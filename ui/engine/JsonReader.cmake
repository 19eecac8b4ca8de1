# The engine's replies are parsed by simdjson; only this library's sources
# include it.
find_package(simdjson REQUIRED)
target_link_libraries(harmova_engine PRIVATE simdjson::simdjson)
