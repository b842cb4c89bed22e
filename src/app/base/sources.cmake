target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/constants.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_members.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kept_until_exit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logger.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simple_mutex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_trace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/types.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utils.cpp
)
