# The Nodes page under polling; needs a display.
ardo_add_bench(bench_nodes_poll SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_nodes_poll.cpp)
target_link_libraries(bench_nodes_poll PRIVATE Qt6::Quick Qt6::Test)
