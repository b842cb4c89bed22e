target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/profile_parser.cpp
)
