# Windows under the virtual display: the dialogs the logic's questions are drawn with.
ardo_add_test(test_order_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_order_dialogs.cpp LIBS Qt6::Quick)
ardo_add_test(test_qml_singletons SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qml_singletons.cpp LIBS Qt6::Quick)
ardo_add_test(test_display_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_display_rules.cpp)
ardo_add_test(test_connection_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_connection_rows.cpp)
ardo_add_test(test_profile_card SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_card.cpp)
ardo_add_test(test_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp LIBS Qt6::Quick)
ardo_add_test(test_emoji_runs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_emoji_runs.cpp)
ardo_add_test(test_theme SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_theme.cpp LIBS Qt6::Quick)
# Grey text smoothing: colour in a text run would then come from the font alone.
ardo_add_test(test_emoji_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_emoji_text.cpp LIBS Qt6::Quick
    ENV QSG_DISTANCEFIELD_ANTIALIASING=gray)
# A Python window test of the real program, once per desktop: "x11" in a session of
# its own (its own bus, which starts the accessibility bus launcher and ends it with
# the test, Secret Service, virtual display and throw-away folders), "wayland" in the
# headless Wayland desktop. ENV adds to ARDO_PROGRAM. A skipped Python case is a skip
# of the whole entry, not a pass.
function(ardo_add_window_test name script)
    cmake_parse_arguments(arg "" "TIMEOUT" "DESKTOPS;ENV" ${ARGN})
    foreach(desktop IN LISTS arg_DESKTOPS)
        # One desktop only under X11: the entry keeps the plain name.
        set(test ${name}_${desktop})
        if(arg_DESKTOPS STREQUAL "x11")
            set(test ${name})
        endif()
        set(session isolated-session)
        if(desktop STREQUAL "wayland")
            set(session wayland-session)
        endif()
        add_test(NAME ${test} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/${session}
            /usr/bin/python3 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script} -v)
        set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT} SKIP_REGULAR_EXPRESSION "skipped="
            ENVIRONMENT "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>;${arg_ENV}")
    endforeach()
endfunction()

# The real program read and pressed through AT-SPI.
ardo_add_window_test(test_accessible_window test_accessible_window.py DESKTOPS x11 TIMEOUT 180
    ENV "ARDO_ATSPI_TARGET=$<TARGET_FILE:ardo_atspi_target>")
# The shipped program reaches every page at every width, over X11 with pointer clicks
# and in a headless Wayland desktop through the accessible actions.
ardo_add_window_test(test_navigation test_navigation.py DESKTOPS x11 wayland TIMEOUT 300)
# The tray through a stand-in panel on the session bus, under X11 and Wayland.
ardo_add_window_test(test_tray test_tray.py DESKTOPS x11 wayland TIMEOUT 180)
# The frameless window's edges under a window manager: openbox on X11, sway with a
# virtual pointer under Wayland.
ardo_add_window_test(test_resize test_resize.py DESKTOPS x11 wayland TIMEOUT 180
    ENV "ARDO_VIRTUAL_POINTER=$<TARGET_FILE:ardo_virtual_pointer>")
# A second launch under Wayland brings the window forward with the launcher's token.
ardo_add_window_test(test_second_launch test_second_launch.py DESKTOPS wayland TIMEOUT 150
    ENV "ARDO_ATSPI_TARGET=$<TARGET_FILE:ardo_atspi_target>;ARDO_ACTIVATION_TOKEN=$<TARGET_FILE:ardo_activation_token>")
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
# The Logs page: its rules, its ring and filter models, the followed file and the
# program's message handler, then the page in the real window.
ardo_add_test(test_log_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_log_rules.cpp)
ardo_add_test(test_log_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_log_models.cpp)
ardo_add_test(test_logs_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_logs_page.cpp LIBS Qt6::Quick)
