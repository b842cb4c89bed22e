ardo_add_fuzz_target(fuzz_parse_outbound
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_parse_outbound.cpp
    CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_parse_outbound)
