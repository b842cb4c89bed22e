# Platform services: the method channel, the single instance and the secret.
ardo_add_test(test_method_channel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_method_channel.cpp)
ardo_add_test(test_single_instance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_single_instance.cpp)

# The secret against the real Secret Service of the test session, and with none at all.
ardo_add_test(test_secret_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_secret_store.cpp
    ENV "ARDO_EXPECT_SECRET_SERVICE=1")
add_test(NAME test_secret_store_without_service COMMAND test_secret_store)
set_tests_properties(test_secret_store_without_service PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP   : " ENVIRONMENT
    "ARDO_EXPECT_SECRET_SERVICE=0;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/ardo-no-bus")
# The state folders: private, this user's, never a link.
ardo_add_test(test_app_paths SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_app_paths.cpp)
# Start at login: the autostart entry.
ardo_add_test(test_autostart SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_autostart.cpp)
# The launcher's activation token that a second launch hands over.
ardo_add_test(test_activation_token SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_activation_token.cpp)
# Memory given back while hidden to the tray.
ardo_add_test(test_working_set SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_working_set.cpp)
