target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dashboard_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/speed_graph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/speed_history.cpp
)
