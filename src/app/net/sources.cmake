target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/http_get.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loopback_client.cpp
)
