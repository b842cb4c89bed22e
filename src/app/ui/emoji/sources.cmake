find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(App PRIVATE ICU::uc)
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/emoji_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/emoji_runs.cpp
)
