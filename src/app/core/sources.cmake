target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_lifecycle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clash_api.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connections_answer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_handler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/default_runner.cpp
)
