# Profiles: their predicates, subscription downloads and headers against loopback
# servers, the configuration template, subscription parsing (Clash conversion table,
# bad input) and the real core's check of what the parsers produce.
ardo_add_test(test_profile_predicates SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_predicates.cpp)
ardo_add_test(test_subscription_headers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subscription_headers.cpp)
ardo_add_test(test_profile_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_update.cpp)
ardo_add_test(test_template SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_template.cpp)
ardo_add_test(test_clash_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clash_conversion.cpp)
ardo_add_test(test_parse_outbound SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_parse_outbound.cpp)
ardo_add_test(test_core_accepts_outbounds SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_core_accepts_outbounds.cpp
    LABELS integration)
ardo_add_test(test_outbound_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outbound_check.cpp)
ardo_add_test(test_subscriptions_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subscriptions_start.cpp
    LABELS integration)
ardo_add_test(test_protocol_traffic SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_protocol_traffic.cpp
    LABELS integration)
