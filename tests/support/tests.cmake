# Programs for the test tree that are not tests themselves.

# ardo_screenshots: the main window over fixture data, one PNG per page, language,
# theme and width (scripts/screenshots, `make screenshots`).
add_executable(ardo_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots/screenshots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshots/fixture_store.cpp)
target_include_directories(ardo_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(ardo_screenshots PRIVATE ARDO_VERSION="${PROJECT_VERSION}")
target_link_libraries(ardo_screenshots PRIVATE App ardo_warnings)

# ardo_atspi_target: one button for the accessibility test to press.
add_executable(ardo_atspi_target ${CMAKE_CURRENT_LIST_DIR}/atspi/press_target.cpp)
target_link_libraries(ardo_atspi_target PRIVATE Qt6::Gui Qt6::Quick Qt6::QuickControls2 ardo_warnings)
