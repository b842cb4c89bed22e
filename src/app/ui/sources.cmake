target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/node_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray.cpp
)
