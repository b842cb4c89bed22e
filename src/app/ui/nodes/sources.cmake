target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/node_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nodes_backend.cpp
)
