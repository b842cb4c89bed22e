# Windows under the virtual display: the dialogs the logic's questions are drawn with.
ardo_add_test(test_order_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_order_dialogs.cpp LIBS Qt6::Quick)
ardo_add_test(test_qml_singletons SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qml_singletons.cpp LIBS Qt6::Quick)
# The real program read and pressed through AT-SPI, on a session bus of its own (the
# bus starts the accessibility bus launcher and ends it with the test).
add_test(NAME test_accessible_window
    COMMAND dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/test_accessible_window.py -v)
set_tests_properties(test_accessible_window PROPERTIES ENVIRONMENT "ARDO_PROGRAM=$<TARGET_FILE:Ardo_VPN>" TIMEOUT 180)
