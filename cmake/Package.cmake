# `make package`: a Debian package of the program (cpack -G DEB in the build folder).
# Layout and rights: src/app/settings/install_layout.h; maintainer scripts in
# assets/package/debian.
include(GNUInstallDirs)
set(ARDO_PACKAGE ardo-vpn)
set(ARDO_PRIVATE_DIR lib/${ARDO_PACKAGE})

# The program and ardoctl find the App library in the package's private folder.
set_target_properties(Ardo_VPN ardoctl PROPERTIES INSTALL_RPATH "\$ORIGIN/../${ARDO_PRIVATE_DIR}")
install(TARGETS Ardo_VPN ardoctl RUNTIME DESTINATION bin)
install(TARGETS App LIBRARY DESTINATION ${ARDO_PRIVATE_DIR})
install(TARGETS tun-start RUNTIME DESTINATION ${ARDO_PRIVATE_DIR})
# The pinned core, executable by root alone until the post-install script hands it to
# the group and gives it its capability.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/.tools/bin/sing-box DESTINATION ${ARDO_PRIVATE_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)

set(package_assets ${PROJECT_SOURCE_DIR}/assets/package)
install(FILES ${PROJECT_SOURCE_DIR}/src/host/linux/ardo-vpn.desktop DESTINATION share/applications)
install(FILES ${package_assets}/net.ardovpn.client.metainfo.xml DESTINATION share/metainfo)
install(FILES ${package_assets}/net.ardovpn.client.policy DESTINATION share/polkit-1/actions)
install(FILES ${package_assets}/ardo-vpn.svg DESTINATION share/icons/hicolor/scalable/apps)

# The hicolor theme's fixed sizes, drawn from the one SVG.
find_program(ARDO_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_files)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/ardo-vpn.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${ARDO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${package_assets}/ardo-vpn.svg
        DEPENDS ${package_assets}/ardo-vpn.svg VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(package_icons ALL DEPENDS ${icon_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ARDO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ardo-VPN")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VPN client running the sing-box proxy core")
set(CPACK_PACKAGE_DESCRIPTION "Ardo-VPN imports subscriptions from links and connects through a local proxy
or a TUN interface. Members of the ardo-vpn group start TUN without a password
prompt; others are asked by the system (polkit).")
set(CPACK_PACKAGE_CONTACT "Ardo-VPN maintainers <maintainers@ardovpn.net>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Dependencies from the libraries the binaries link (dpkg-shlibdeps), and what the
# program loads at run time, which no link shows: the QML modules, the platform
# plugins, the Secret Service client; setcap and addgroup for the post-install script.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/app)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libcap2-bin, libsecret-1-0, qt6-qpa-plugins, \
qml6-module-qtquick, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, \
qml6-module-qtquick-window, qml6-module-qtquick-dialogs")
# pkexec: the prompt for users outside the group; gsettings: the desktop's proxy.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, libglib2.0-bin, qt6-wayland, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_assets}/debian/postinst ${package_assets}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
