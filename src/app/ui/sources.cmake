target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/node_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format/display_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format/format_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format/profile_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dashboard/speed_history.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dashboard/speed_graph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/clipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/qml_setup.cpp
)
