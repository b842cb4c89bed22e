# The HTTP GET, the device identity, subscription downloads and ardoctl's
# subscription commands, against real servers on loopback.
ardo_add_test(test_http_get SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_http_get.cpp)
ardo_add_test(test_subscription_headers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subscription_headers.cpp)
ardo_add_test(test_profile_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_update.cpp)
ardo_add_test(test_device_identity SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_identity.cpp
    LIBS OpenSSL::Crypto)
ardo_add_test(test_ardoctl_subscription SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ardoctl_subscription.cpp)
target_compile_definitions(test_ardoctl_subscription PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>")
add_dependencies(test_ardoctl_subscription ardoctl)
