# The stored preference document and the downloaded bootstrap document.
ardo_add_fuzz_target(fuzz_preference_document
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_preference_document.cpp
    CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_preference_document)
ardo_add_fuzz_target(fuzz_bootstrap_document
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bootstrap_document.cpp
    CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_bootstrap_document)
