target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/bootstrap_command.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cli.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_command.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect_command.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/outbounds_command.cpp
)
