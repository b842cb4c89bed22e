# Subscription parsing: Clash conversion table, bad input, and the real core's check.
ardo_add_test(test_clash_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clash_conversion.cpp)
ardo_add_test(test_parse_outbound SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_parse_outbound.cpp)
ardo_add_test(test_core_accepts_outbounds SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_core_accepts_outbounds.cpp
    LABELS integration)
ardo_add_test(test_outbound_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outbound_check.cpp)
ardo_add_test(test_subscriptions_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subscriptions_start.cpp
    LABELS integration)
ardo_add_test(test_protocol_traffic SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_protocol_traffic.cpp
    LABELS integration)
