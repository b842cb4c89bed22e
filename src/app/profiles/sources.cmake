target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/profile_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/subscription_headers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/template.cpp
)
