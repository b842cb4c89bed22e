target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/settings_backend.cpp
)
