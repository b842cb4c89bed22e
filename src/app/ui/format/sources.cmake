target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/display_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format_qml.cpp
)
