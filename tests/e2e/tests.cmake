# End to end: the store's operations over the real channel, tunnel manager and core,
# with real proxy servers on loopback and a web server in a test network namespace.
ardo_add_test(test_connect_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_connect_e2e.cpp LIBS ArdoHost SERIAL)
# TUN mode: ardoctl as root inside a network namespace standing for the machine.
ardo_add_test(test_tun_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tun_e2e.cpp LIBS ArdoHost SERIAL)
target_compile_definitions(test_tun_e2e PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>"
    ARDO_DNS_LOGGER="${PROJECT_SOURCE_DIR}/tests/support/dns_logger.py"
    PKEXEC_STANDIN="$<TARGET_FILE:pkexec_standin>")
# An ordinary user's TUN start asks the system: this stands in for pkexec. Never built
# with the sanitizers, which do not belong in a setuid program.
add_executable(pkexec_standin ${PROJECT_SOURCE_DIR}/tests/support/pkexec_standin.cpp)
target_compile_options(pkexec_standin PRIVATE -fno-sanitize=all)
target_link_options(pkexec_standin PRIVATE -fno-sanitize=all)
target_link_libraries(pkexec_standin PRIVATE ardo_warnings)
add_dependencies(test_tun_e2e pkexec_standin ardoctl)
# The Debian package built from this tree, installed with apt, TUN from the installed
# ardoctl as a member of its group and as anyone else, then purged. It changes what
# the whole machine sees (/usr, the desktop database): alone.
ardo_add_test(test_package_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_package_e2e.cpp LIBS ArdoHost SERIAL)
target_compile_definitions(test_package_e2e PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>"
    ARDO_DNS_LOGGER="${PROJECT_SOURCE_DIR}/tests/support/dns_logger.py"
    PKEXEC_STANDIN="$<TARGET_FILE:pkexec_standin>" ARDO_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_package_e2e pkexec_standin ardoctl Ardo_VPN tun-start package_icons)
set_tests_properties(test_package_e2e PROPERTIES RUN_SERIAL TRUE)
ardo_add_test(test_ardoctl_connect SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ardoctl_connect.cpp LIBS ArdoHost SERIAL)
target_compile_definitions(test_ardoctl_connect PRIVATE ARDOCTL_PATH="$<TARGET_FILE:ardoctl>")
ardo_add_test(test_bought_plan_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bought_plan_e2e.cpp LIBS ArdoHost Qt6::Quick
    SERIAL)
ardo_add_test(test_window_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_e2e.cpp LIBS ArdoHost Qt6::Quick SERIAL)
ardo_add_test(test_connections_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_connections_e2e.cpp LIBS ArdoHost Qt6::Quick
    SERIAL)
# Subscription links handed over by a second launch of the real program (and through
# xdg-open), added through the editor and connected on the real core.
ardo_add_test(test_link_import_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_link_import_e2e.cpp
    LIBS ArdoHost Qt6::Quick SERIAL)
target_compile_definitions(test_link_import_e2e PRIVATE ARDO_PROGRAM="$<TARGET_FILE:Ardo_VPN>"
    ARDO_DESKTOP_FILE="${PROJECT_SOURCE_DIR}/src/host/linux/ardo-vpn.desktop")
add_dependencies(test_link_import_e2e Ardo_VPN)
# The same as the ordinary test account in a Wayland desktop: hand-over, xdg-open, the
# editor's Save and the hidden window need no privilege (the traffic case does).
add_test(NAME test_link_import_user COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wayland-session
    $<TARGET_FILE:test_link_import_e2e> secondLaunchOpensAddConfig saveAddsTheProfile failedDownloadAddsNothing
    hiddenWindowComesBack xdgOpenReachesTheRunningProgram pagesBindCleanly)
set_tests_properties(test_link_import_user PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP   : ")
ardo_add_test(test_profiles_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profiles_e2e.cpp LIBS ArdoHost Qt6::Quick SERIAL)
# The real program from outside: a link, Start and a node card over the accessibility
# bus, Exit through a stand-in panel's tray menu.
ardo_add_test(test_program_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_program_e2e.cpp LIBS ArdoHost SERIAL)
target_compile_definitions(test_program_e2e PRIVATE ARDO_PROGRAM="$<TARGET_FILE:Ardo_VPN>"
    ARDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(test_program_e2e Ardo_VPN)
# Its window is on the shared virtual display too.
set_tests_properties(test_program_e2e PROPERTIES RESOURCE_LOCK "mixed_port_and_netns;virtual_display_focus")
# Host names through the mixed inbound: where each is resolved, per mode and DNS setting.
ardo_add_test(test_mixed_dns_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mixed_dns_e2e.cpp LIBS ArdoHost SERIAL)
target_compile_definitions(test_mixed_dns_e2e PRIVATE
    ARDO_DNS_LOGGER="${PROJECT_SOURCE_DIR}/tests/support/dns_logger.py")
# The real program while the Secret Service is slow to answer and the user acts.
ardo_add_test(test_slow_start_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_slow_start_e2e.cpp LIBS ArdoHost)
target_compile_definitions(test_slow_start_e2e PRIVATE ARDO_PROGRAM="$<TARGET_FILE:Ardo_VPN>"
    ARDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(test_slow_start_e2e Ardo_VPN)
# It holds the session's Secret Service still, which every other test may need: alone.
set_tests_properties(test_slow_start_e2e PROPERTIES RUN_SERIAL TRUE)
# The Logs page's core source over the real core: a connection's line found by the
# search, hidden by the level, and the lines a failed start leaves.
ardo_add_test(test_logs_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_logs_e2e.cpp LIBS ArdoHost SERIAL)
