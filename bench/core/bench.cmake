ardo_add_bench(bench_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_core.cpp)

# ardoctl connect on the real core; it needs root for the test host's network namespace.
ardo_add_bench(bench_connect SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_connect.cpp)
target_link_libraries(bench_connect PRIVATE ArdoHost Qt6::Test)
target_compile_definitions(bench_connect PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>")
add_dependencies(bench_connect ardoctl)
