target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/keyed_list_model.h
)
