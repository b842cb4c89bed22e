target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/activation_token.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/autostart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listener_owner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listening_sockets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/method_channel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preference_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secret_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unique_fd.h
    ${CMAKE_CURRENT_LIST_DIR}/url_opener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/working_set.cpp
)
