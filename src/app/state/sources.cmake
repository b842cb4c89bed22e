target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/types.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logger.cpp
    ${CMAKE_CURRENT_LIST_DIR}/constants.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_members.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simple_mutex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notice_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preference_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secret_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_provider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_operations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/node_operations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pending_question.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
