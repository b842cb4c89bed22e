target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_localizations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/l10n_qml.h
)
