# The service client against local servers: the bootstrap walk over a real PEP 503
# tree, orders and payments against a local backend, store purchases with a double,
# and the IP lookup.
ardo_add_test(test_bootstrap SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bootstrap.cpp)
target_compile_definitions(test_bootstrap PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>")
add_dependencies(test_bootstrap ardoctl)
ardo_add_test(test_orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_orders.cpp)

# The store's start-up runs the service client, which reaches the bootstrap pages and
# the IP services. Every test of this tree starts with those pointed at a closed
# loopback port, so no test reaches the internet; tests that need them set their own.
function(ardo_service_offline_environment)
    get_property(all_tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
    set_property(TEST ${all_tests} APPEND PROPERTY ENVIRONMENT
        "ARDO_BOOTSTRAP_INDEX_URLS=http://127.0.0.1:9/simple/none/"
        "ARDO_IP_LOOKUP_PRIMARY=http://127.0.0.1:9"
        "ARDO_IP_LOOKUP_FALLBACK=http://127.0.0.1:9")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL ardo_service_offline_environment)
