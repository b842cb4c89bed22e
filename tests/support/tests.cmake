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

# ardo_virtual_pointer: a scripted pointer for the headless Wayland desktop, which has
# no input devices (wlroots' virtual-pointer protocol), so tests can drag with it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
    find_program(WAYLAND_SCANNER NAMES wayland-scanner REQUIRED)
endif()
set(vp_xml ${CMAKE_CURRENT_LIST_DIR}/wayland/wlr-virtual-pointer-unstable-v1.xml)
set(vp_gen ${CMAKE_CURRENT_BINARY_DIR}/virtual_pointer_protocol)
add_custom_command(
    OUTPUT ${vp_gen}/wlr-virtual-pointer-unstable-v1-client-protocol.h
           ${vp_gen}/wlr-virtual-pointer-unstable-v1-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vp_gen}
    COMMAND ${WAYLAND_SCANNER} client-header ${vp_xml} ${vp_gen}/wlr-virtual-pointer-unstable-v1-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${vp_xml} ${vp_gen}/wlr-virtual-pointer-unstable-v1-protocol.c
    DEPENDS ${vp_xml}
    VERBATIM)
add_executable(ardo_virtual_pointer ${CMAKE_CURRENT_LIST_DIR}/wayland/virtual_pointer.c
    ${vp_gen}/wlr-virtual-pointer-unstable-v1-protocol.c
    ${vp_gen}/wlr-virtual-pointer-unstable-v1-client-protocol.h)
set_target_properties(ardo_virtual_pointer PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(ardo_virtual_pointer PRIVATE ${vp_gen})
target_compile_options(ardo_virtual_pointer PRIVATE -Wall -Wextra -Werror)
target_link_libraries(ardo_virtual_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)

# ardo_activation_token: an xdg-activation token from the compositor, as a launcher
# gets one for the program it starts.
pkg_get_variable(WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
set(xa_xml ${WAYLAND_PROTOCOLS}/staging/xdg-activation/xdg-activation-v1.xml)
add_custom_command(
    OUTPUT ${vp_gen}/xdg-activation-v1-client-protocol.h ${vp_gen}/xdg-activation-v1-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vp_gen}
    COMMAND ${WAYLAND_SCANNER} client-header ${xa_xml} ${vp_gen}/xdg-activation-v1-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xa_xml} ${vp_gen}/xdg-activation-v1-protocol.c
    DEPENDS ${xa_xml}
    VERBATIM)
add_executable(ardo_activation_token ${CMAKE_CURRENT_LIST_DIR}/wayland/activation_token.c
    ${vp_gen}/xdg-activation-v1-protocol.c ${vp_gen}/xdg-activation-v1-client-protocol.h)
set_target_properties(ardo_activation_token PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(ardo_activation_token PRIVATE ${vp_gen})
target_compile_options(ardo_activation_token PRIVATE -Wall -Wextra -Werror)
target_link_libraries(ardo_activation_token PRIVATE PkgConfig::WAYLAND_CLIENT)
