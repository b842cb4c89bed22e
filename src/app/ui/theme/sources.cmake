find_package(Fontconfig REQUIRED)
target_link_libraries(App PRIVATE Fontconfig::Fontconfig)
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/font_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette_roles.h
)
