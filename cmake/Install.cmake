# Installation and the Debian package.
#   cmake --install build/dev --prefix /some/prefix
#   make package              (cpack: build/<preset>/kelvane_<version>_<arch>.deb)
# The program goes to bin; core and the engine, which nothing else links, to a private folder
# found through an RPATH relative to the program; the desktop entry and the icon to the
# freedesktop locations, so the application menu lists the app.

set_target_properties(kelvane PROPERTIES INSTALL_RPATH "$ORIGIN/${KELVANE_CORE_DIR_FROM_PROGRAM}")
# core needs the engine, which sits beside it.
set_target_properties(kelvane_core kelvane_engine PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelvane_core kelvane_engine LIBRARY DESTINATION ${KELVANE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/host/data/kelvane.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/host/data/kelvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The leak guard: the helper in a private libexec folder, started only by the system bus
# through its activation file; the bus policy lets only root own its name; polkit's action
# says who may call it.
set(KELVANE_LEAK_GUARD_DIR "${CMAKE_INSTALL_LIBEXECDIR}/kelvane")
install(TARGETS kelvane-leak-guard RUNTIME DESTINATION ${KELVANE_LEAK_GUARD_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/helpers/leak-guard/data/org.kelvane.LeakGuard.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/system.d)
install(FILES ${PROJECT_SOURCE_DIR}/helpers/leak-guard/data/org.kelvane.leakguard.policy
    DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
# The activation file names the helper by its full path, known only when installing (the
# package installs under /usr whatever the build was configured with).
install(CODE "
    set(_service \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/system-services/org.kelvane.LeakGuard.service\")
    file(WRITE \"\${_service}\" \"[D-BUS Service]\\nName=org.kelvane.LeakGuard\\nExec=\${CMAKE_INSTALL_PREFIX}/${KELVANE_LEAK_GUARD_DIR}/kelvane-leak-guard\\nUser=root\\n\")
    message(STATUS \"Installing: \${_service}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_service}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane")
set(CPACK_PACKAGE_CONTACT "Kelvane <support@kelvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VPN client with a privacy suite")
# The long description, one string under the summary line (CPack indents its lines).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pick a server location from a list or a rotating globe and connect: the app\n"
    "fetches a short-lived IKEv2 configuration from the operator's backend and\n"
    "brings the tunnel up through strongSwan. Around the tunnel: a kill switch, the\n"
    "Shield page, an eSIM store, a Private AI chat and settings in eight languages.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kelvane.com")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Staged through DESTDIR, so the install prefix is /usr itself (the activation file names it).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_STRIP_FILES ON)
# Libraries the program links are found by dpkg-shlibdeps; what it only opens at run time is
# named here: the icon and text fonts (Chinese and Japanese need the CJK faces; without them
# their texts show as empty boxes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-material-design-icons-iconfont, fonts-noto-core, fonts-noto-color-emoji, fonts-noto-cjk")
# X11 comes with Qt's GUI library; a Wayland session needs Qt's Wayland plugin. The leak guard
# is started by the system bus and asks polkit about its callers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, network-manager-strongswan, dbus, polkitd")
# A real tunnel needs strongSwan's charon with VICI and a Secret Service; the simulated one
# needs neither.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "strongswan-charon, strongswan-swanctl, libcharon-extra-plugins, libcharon-extauth-plugins, gnome-keyring")
include(CPack)
