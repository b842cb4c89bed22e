# The Connections page with 5,000 live connections; needs a display.
ardo_add_bench(bench_connections SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_connections.cpp)
target_link_libraries(bench_connections PRIVATE Qt6::Quick Qt6::Test)
