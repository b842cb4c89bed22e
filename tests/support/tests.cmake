# Programs for the test tree that are not tests themselves.

# ardo_screenshots: the main window over fixture data, one PNG per page, language,
# theme and width (scripts/screenshots, `make screenshots`).
add_executable(ardo_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots/screenshots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshots/fixture_store.cpp)
target_include_directories(ardo_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(ardo_screenshots PRIVATE ARDO_VERSION="${PROJECT_VERSION}")
target_link_libraries(ardo_screenshots PRIVATE App ardo_warnings)
