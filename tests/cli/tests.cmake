# ardoctl's subscription commands against servers on loopback.
ardo_add_test(test_ardoctl_subscription SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ardoctl_subscription.cpp)
target_compile_definitions(test_ardoctl_subscription PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>")
add_dependencies(test_ardoctl_subscription ardoctl)
