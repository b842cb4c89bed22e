# The subscription response-header readers.
ardo_add_fuzz_target(fuzz_subscription_userinfo
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_subscription_userinfo.cpp
    CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_subscription_userinfo)
ardo_add_fuzz_target(fuzz_content_disposition
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_content_disposition.cpp
    CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_content_disposition)
