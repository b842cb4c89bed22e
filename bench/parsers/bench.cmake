# Subscription parsing, and the YAML libraries it was chosen among.
ardo_add_bench(bench_parsers SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_parsers.cpp)
pkg_check_modules(BENCH_LIBYAML REQUIRED IMPORTED_TARGET yaml-0.1)
target_link_libraries(bench_parsers PRIVATE PkgConfig::YAMLCPP PkgConfig::BENCH_LIBYAML)
# libfyaml is measured when it is installed; the program never uses it.
pkg_check_modules(BENCH_LIBFYAML IMPORTED_TARGET libfyaml)
if(BENCH_LIBFYAML_FOUND)
    target_link_libraries(bench_parsers PRIVATE PkgConfig::BENCH_LIBFYAML)
    target_compile_definitions(bench_parsers PRIVATE ARDO_BENCH_LIBFYAML)
endif()
