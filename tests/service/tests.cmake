# The service client against local servers: the bootstrap walk over a real PEP 503
# tree, orders and payments against a local backend, store purchases with a double,
# the IP lookup and the device identity.
ardo_add_test(test_bootstrap SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bootstrap.cpp)
target_compile_definitions(test_bootstrap PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>")
add_dependencies(test_bootstrap ardoctl)
ardo_add_test(test_orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_orders.cpp)
ardo_add_test(test_device_identity SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_identity.cpp
    LIBS OpenSSL::Crypto)
