# The HTTP GET against real servers on loopback.
ardo_add_test(test_http_get SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_http_get.cpp)
