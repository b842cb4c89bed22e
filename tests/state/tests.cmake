# The store's operations: connecting, the profile collection, the node list.
ardo_add_test(test_store_operations SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_store_operations.cpp LIBS Qt6::HttpServer)
