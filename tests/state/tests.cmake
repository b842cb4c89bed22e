# The store's operations: connecting, the profile collection, the node list.
ardo_add_test(test_store_operations SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_store_operations.cpp LIBS Qt6::HttpServer)
# A store installed as the process-wide one before first use (tools and tests).
ardo_add_test(test_installed_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installed_store.cpp)
