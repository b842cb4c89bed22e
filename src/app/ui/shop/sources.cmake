target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/shop_backend.cpp
)
