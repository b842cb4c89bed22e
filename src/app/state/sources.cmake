target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/connection_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_provider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/node_operations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notice_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pending_question.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_operations.cpp
)
