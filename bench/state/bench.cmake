# Saving the preference document: how long the caller's thread is held, and how long
# until the document is on disk.
ardo_add_bench(bench_save SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_save.cpp)
