target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/connection_rows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connections_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/repeated_texts.cpp
)
