# The Debian package: `cpack -G DEB` in the build folder. Library dependencies are found by
# dpkg-shlibdeps; what no program links (the fonts, Qt's translations, the browser launcher, the
# Secret Service client) is named in packaging/run-depends, which ./run installs from too.
set(CPACK_PACKAGE_NAME "kvilon-agent")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Kvilon agent developers <agent@kvilon.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop agent of the Kvilon paid-mail service")
# Debian's extended description, below the summary line: lines of at most 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small desktop program for members of Kvilon: a login window with a
connection check, an account window with the service's agent feed, settings,
author and add-ons windows. In Russian throughout.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/run-depends" kvilon_run_depends REGEX "^[^#]")
list(TRANSFORM kvilon_run_depends REPLACE "#.*$" "")
list(TRANSFORM kvilon_run_depends STRIP)
list(FILTER kvilon_run_depends EXCLUDE REGEX "^$")
list(JOIN kvilon_run_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/run-depends")
set(CPACK_STRIP_FILES ON)
# Files 644 and folders 755 whatever the builder's umask; control files as dpkg wants them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# --- The package's documentation: copyright, changelog and manual page -------------------------
# Debian keeps them in /usr/share/doc/PACKAGE and /usr/share/man, the changelog and the page
# compressed with `gzip -9n` (no name, no time: the same bytes on every build).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KVILON_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(KVILON_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
# The manual pages name the version as the project sets it (@PROJECT_VERSION@ in their source).
# The changelog and the AppStream metadata keep one entry per release, dated, so they are not
# filled in; their newest entry must name the project's version, or configuring fails.
file(STRINGS "${KVILON_PACKAGING_DIR}/changelog" kvilon_newest_entry LIMIT_COUNT 1)
if(NOT kvilon_newest_entry MATCHES "^kvilon-agent \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION} on top")
endif()
file(READ "${PROJECT_SOURCE_DIR}/resources/ru.kvilon.agent.metainfo.xml" kvilon_metainfo)
if(NOT kvilon_metainfo MATCHES "<releases>[ \n]*<release version=\"${PROJECT_VERSION}\" ")
  message(FATAL_ERROR "the metainfo's newest release is not version ${PROJECT_VERSION}")
endif()
# Each manual page is written twice: in English (packaging/) and in Russian (packaging/ru/), which
# man shows in a Russian locale.
set(kvilon_compressed)
foreach(source changelog kvilon-agent.1 kvilon-agent-setup.1
               ru/kvilon-agent.1 ru/kvilon-agent-setup.1)
  set(input "${KVILON_PACKAGING_DIR}/${source}")
  if(source MATCHES "\\.1$")
    set(input "${PROJECT_BINARY_DIR}/packaging/${source}")
    configure_file("${KVILON_PACKAGING_DIR}/${source}" "${input}" @ONLY)
  endif()
  set(compressed "${PROJECT_BINARY_DIR}/packaging/${source}.gz")
  get_filename_component(compressed_dir "${compressed}" DIRECTORY)
  add_custom_command(OUTPUT "${compressed}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${compressed_dir}"
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh "${GZIP_PROGRAM}"
            "${input}" "${compressed}"
    DEPENDS "${input}"
    VERBATIM)
  list(APPEND kvilon_compressed "${compressed}")
endforeach()
add_custom_target(kvilon_package_docs ALL DEPENDS ${kvilon_compressed})
install(FILES "${KVILON_PACKAGING_DIR}/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${KVILON_DOC_DIR}")
install(FILES "${PROJECT_BINARY_DIR}/packaging/kvilon-agent.1.gz"
              "${PROJECT_BINARY_DIR}/packaging/kvilon-agent-setup.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_BINARY_DIR}/packaging/ru/kvilon-agent.1.gz"
              "${PROJECT_BINARY_DIR}/packaging/ru/kvilon-agent-setup.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/ru/man1")
# -------------------------------------------------------------------------------------------------

# A commented example of the settings file goes with the documentation.
install(FILES "${PROJECT_SOURCE_DIR}/resources/kvilon-agent.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kvilon-agent")

include(CPack)
