# The store: its operations (connecting, the profile collection, the node list), its
# preference document (and a kill during a save), notices, and a store installed as
# the process-wide one before first use (tools and tests).
ardo_add_test(test_store_operations SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_store_operations.cpp LIBS Qt6::HttpServer)
ardo_add_test(test_installed_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installed_store.cpp)
ardo_add_test(test_preference_document SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preference_document.cpp)
ardo_add_test(test_preference_kill SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preference_kill.cpp)
ardo_add_test(test_notice_service SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_notice_service.cpp)
