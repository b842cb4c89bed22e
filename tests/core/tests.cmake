# Core control: control-API decoding and the core handler.
ardo_add_test(test_clash_api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clash_api.cpp LIBS Qt6::HttpServer)
ardo_add_test(test_core_handler SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_core_handler.cpp LIBS Qt6::HttpServer)
