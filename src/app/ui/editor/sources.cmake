target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/profile_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/subscription_link.cpp
)
