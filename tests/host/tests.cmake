# The host: channel replies, tunnel manager with the real core, runner backends.
ardo_add_test(test_native_channel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_native_channel.cpp LIBS ArdoHost)
ardo_add_test(test_runner_backends SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_runner_backends.cpp LIBS ArdoHost)
# The real core behind the real channel: port 9111 and a network namespace.
ardo_add_test(test_tunnel_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tunnel_core.cpp LIBS ArdoHost SERIAL)
# Drops CAP_NET_ADMIN from its own bounding set first, so it runs alone in its process.
ardo_add_test(test_tunnel_unprivileged SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tunnel_unprivileged.cpp
    LIBS ArdoHost)
