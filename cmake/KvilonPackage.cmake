# The Debian package: `cpack -G DEB` in the build folder. Library dependencies are found by
# dpkg-shlibdeps; the fonts and the browser launcher are named by hand.
set(CPACK_PACKAGE_NAME "kvilon-agent")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Kvilon agent developers <agent@kvilon.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop agent of the Kvilon paid-mail service")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop program for members of Kvilon: login window, account window with the service's agent feed, settings, author and add-ons windows.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, libpsl5, fonts-wine | fonts-liberation, xdg-utils")
set(CPACK_STRIP_FILES ON)

# Settings and the desktop keyring: dpkg-shlibdeps finds QtKeychain, but not the Secret Service
# client library QtKeychain loads when it runs, so that one is named here. A commented example of
# the settings file goes with the documentation.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsecret-1-0")
install(FILES "${PROJECT_SOURCE_DIR}/resources/kvilon-agent.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kvilon-agent")

include(CPack)
