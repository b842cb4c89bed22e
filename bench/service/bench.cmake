# Unpacking the bootstrap archive: the event loop's longest gap while it runs.
ardo_add_bench(bench_bootstrap_unpack SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_bootstrap_unpack.cpp)
