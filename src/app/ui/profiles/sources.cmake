target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/profile_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profiles_backend.cpp
)
