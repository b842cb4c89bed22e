target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/build_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_path.cpp
)
