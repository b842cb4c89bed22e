# The HTTP GET against real servers on loopback.
ardo_add_test(test_http_get SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_http_get.cpp)
# Requests to our own ports reach only listeners of this user.
ardo_add_test(test_loopback_listener SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_loopback_listener.cpp)
