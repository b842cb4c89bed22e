target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/profile_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_update_pending.cpp
    ${CMAKE_CURRENT_LIST_DIR}/template.cpp
)
