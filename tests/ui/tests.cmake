# Windows under the virtual display: the dialogs the logic's questions are drawn with.
ardo_add_test(test_order_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_order_dialogs.cpp LIBS Qt6::Quick)
ardo_add_test(test_qml_singletons SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qml_singletons.cpp LIBS Qt6::Quick)
ardo_add_test(test_display_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_display_rules.cpp)
ardo_add_test(test_profile_card SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_card.cpp)
ardo_add_test(test_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp LIBS Qt6::Quick)
ardo_add_test(test_emoji_runs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_emoji_runs.cpp)
ardo_add_test(test_theme SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_theme.cpp LIBS Qt6::Quick)
# Grey text smoothing: colour in a text run would then come from the font alone.
ardo_add_test(test_emoji_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_emoji_text.cpp LIBS Qt6::Quick
    ENV QSG_DISTANCEFIELD_ANTIALIASING=gray)
# The real program read and pressed through AT-SPI, in a session of its own (its own
# bus, which starts the accessibility bus launcher and ends it with the test, Secret
# Service, virtual display and throw-away folders).
add_test(NAME test_accessible_window
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/isolated-session
        /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_accessible_window.py -v)
set_tests_properties(test_accessible_window PROPERTIES TIMEOUT 180 ENVIRONMENT
    "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>;ARDO_ATSPI_TARGET=$<TARGET_FILE:ardo_atspi_target>")
# The shipped program reaches every page at every width, over X11 with pointer clicks
# and in a headless Wayland desktop through the accessible actions.
add_test(NAME test_navigation_x11
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/isolated-session
        /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_navigation.py -v)
add_test(NAME test_navigation_wayland
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wayland-session
        /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_navigation.py -v)
set_tests_properties(test_navigation_x11 test_navigation_wayland PROPERTIES TIMEOUT 300
    ENVIRONMENT "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>")
# The tray through a stand-in panel on the session bus, under X11 and Wayland.
add_test(NAME test_tray_x11
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/isolated-session /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_tray.py -v)
add_test(NAME test_tray_wayland
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wayland-session /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_tray.py -v)
set_tests_properties(test_tray_x11 test_tray_wayland PROPERTIES TIMEOUT 180
    ENVIRONMENT "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>")
# The frameless window's edges under a window manager: openbox on X11, sway with a
# virtual pointer under Wayland.
add_test(NAME test_resize_x11
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/isolated-session /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_resize.py -v)
add_test(NAME test_resize_wayland
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wayland-session /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_resize.py -v)
set_tests_properties(test_resize_x11 test_resize_wayland PROPERTIES TIMEOUT 180
    ENVIRONMENT "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>;ARDO_VIRTUAL_POINTER=$<TARGET_FILE:ardo_virtual_pointer>")
# A second launch under Wayland brings the window forward with the launcher's token.
add_test(NAME test_second_launch_wayland
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wayland-session /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_second_launch.py -v)
set_tests_properties(test_second_launch_wayland PROPERTIES TIMEOUT 150 ENVIRONMENT
    "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>;ARDO_ATSPI_TARGET=$<TARGET_FILE:ardo_atspi_target>;ARDO_ACTIVATION_TOKEN=$<TARGET_FILE:ardo_activation_token>")
# A skipped Python case is a skip of the whole entry, not a pass.
set_tests_properties(test_accessible_window test_navigation_x11 test_navigation_wayland test_tray_x11
    test_tray_wayland test_resize_x11 test_resize_wayland test_second_launch_wayland
    PROPERTIES SKIP_REGULAR_EXPRESSION "skipped=")
# The shop over a bootstrap index and backend on loopback.
ardo_add_test(test_subscription_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subscription_page.cpp
    LIBS Qt6::Quick)
# The profile editor: subscription links and the fields' rules, then the page itself.
ardo_add_test(test_subscription_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_subscription_link.cpp)
ardo_add_test(test_profile_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_editor.cpp LIBS Qt6::Quick)
# The Profiles page; an unpaid order and the shop go to a local backend and bootstrap.
ardo_add_test(test_profiles_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profiles_page.cpp LIBS Qt6::Quick)
# The in-place list model behind the grids, over random lists.
ardo_add_test(test_keyed_list_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keyed_list_model.cpp)
