target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/log_file_follower.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_filter_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_line.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logs_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_log.cpp
)
