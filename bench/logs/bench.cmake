# The Logs page's ring under a long-running log.
ardo_add_bench(bench_log_ring SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_log_ring.cpp)
