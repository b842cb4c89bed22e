# The host: channel replies, tunnel manager with the real core, runner backends.
ardo_add_test(test_native_channel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_native_channel.cpp LIBS ArdoHost)
ardo_add_test(test_runner_backends SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_runner_backends.cpp LIBS ArdoHost)
# Who could replace a core before it is elevated; its file capability (setcap).
ardo_add_test(test_elevated_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_elevated_core.cpp LIBS ArdoHost)
# The real core behind the real channel: port 9111 and a network namespace.
ardo_add_test(test_tunnel_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tunnel_core.cpp LIBS ArdoHost SERIAL)
# Drops CAP_NET_ADMIN from its own bounding set first, so it runs alone in its process.
ardo_add_test(test_tunnel_unprivileged SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tunnel_unprivileged.cpp
    LIBS ArdoHost)
# The desktop's proxy given back, as the ordinary test account in a Wayland desktop
# (the core refuses to touch it as root).
ardo_add_test(test_desktop_proxy SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_proxy.cpp SERIAL
    WRAP bash ${PROJECT_SOURCE_DIR}/scripts/wayland-session)
target_compile_definitions(test_desktop_proxy PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>"
    ARDO_PROGRAM="$<TARGET_FILE:Ardo_VPN>")
add_dependencies(test_desktop_proxy ardoctl Ardo_VPN)
