target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_localizations.cpp
)
