# Shared base code: the store's mutex and the JSON member helpers.
ardo_add_test(test_simple_mutex SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_simple_mutex.cpp)
ardo_add_test(test_json_members SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_json_members.cpp)
