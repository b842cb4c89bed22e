# The window: start time and memory of the program against a bare Qt window, measured
# from outside through the X server. bench_window (made from bench_window.in) runs
# window_probe in a throw-away session under a virtual display.
add_executable(window_baseline ${CMAKE_CURRENT_LIST_DIR}/baseline_window.cpp)
target_link_libraries(window_baseline PRIVATE Qt6::Widgets Qt6::Quick Qt6::QuickControls2 ardo_warnings)

pkg_check_modules(XCB_DAMAGE REQUIRED IMPORTED_TARGET xcb xcb-damage)
add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(window_probe PRIVATE PkgConfig::XCB_DAMAGE ardo_warnings)

# The outside services point at a closed port on loopback: the program's start-up
# sends nothing anywhere else.
configure_file(${CMAKE_CURRENT_LIST_DIR}/bench_window.in ${CMAKE_CURRENT_BINARY_DIR}/bench_window @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
