# The Windows installation and its 64-bit NSIS installer: `cpack -G NSIS64` in the build folder
# (scripts/windows/build does it). This Qt has no deployment tool, so what the program needs beside
# its executable is listed here by hand; scripts/windows/test checks that nothing is missing.

# The program's icon, for the executable (through its resource script) and the installer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KVILON_ICON "${PROJECT_BINARY_DIR}/kvilon-agent.ico")
add_custom_command(OUTPUT "${KVILON_ICON}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/png-to-ico.py" "${KVILON_ICON}"
          "${PROJECT_SOURCE_DIR}/resources/icons/kvilon-agent.png"
          "${PROJECT_SOURCE_DIR}/resources/icons/kvilon-agent-128.png"
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/png-to-ico.py"
          "${PROJECT_SOURCE_DIR}/resources/icons/kvilon-agent.png"
          "${PROJECT_SOURCE_DIR}/resources/icons/kvilon-agent-128.png")
# The executable lives in another folder, where this command's output is not seen: a target of
# its own makes the icon before the resource script is compiled.
add_custom_target(kvilon_icon DEPENDS "${KVILON_ICON}")
add_dependencies(kvilon-agent kvilon_icon)
add_dependencies(kvilon-agent-setup kvilon_icon)
file(WRITE "${PROJECT_BINARY_DIR}/kvilon-agent.rc" "1 ICON \"${KVILON_ICON}\"\n")
set_source_files_properties("${PROJECT_BINARY_DIR}/kvilon-agent.rc" PROPERTIES
  OBJECT_DEPENDS "${KVILON_ICON}")
target_sources(kvilon-agent PRIVATE "${PROJECT_BINARY_DIR}/kvilon-agent.rc")
target_sources(kvilon-agent-setup PRIVATE "${PROJECT_BINARY_DIR}/kvilon-agent.rc")
add_dependencies(kvilon-agent-console kvilon_icon)
target_sources(kvilon-agent-console PRIVATE "${PROJECT_BINARY_DIR}/kvilon-agent.rc")
# A window program: no console window opens beside it.
set_target_properties(kvilon-agent PROPERTIES WIN32_EXECUTABLE ON)

# Everything goes into one folder: the executable, the DLLs it loads, and Qt's plugins in the
# sub-folders Qt looks for beside the executable.
# The account set-up tool goes beside the agent.
# kvilon-agent.com, the console companion for the options, goes beside kvilon-agent.exe.
install(TARGETS kvilon-agent kvilon-agent-console kvilon-agent-setup RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        DESTINATION .)
# The windows platform, and JPEG for the banners.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QJpegPlugin> DESTINATION imageformats)
# Qt's Russian texts (a .qm file is the same on every platform, so Debian's own is used), and a
# qt.conf that makes the installation folder Qt's prefix, so that Qt finds them there.
install(FILES /usr/share/qt6/translations/qtbase_ru.qm DESTINATION translations)
# The window face built into the program comes from Debian's fonts-wine, under its licence.
install(FILES /usr/share/doc/fonts-wine/copyright DESTINATION licenses RENAME fonts-wine.txt)
file(WRITE "${PROJECT_BINARY_DIR}/qt.conf" "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
install(FILES "${PROJECT_BINARY_DIR}/qt.conf" DESTINATION .)
# The MinGW-w64 run-time libraries Qt and the program are linked against.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "The MinGW-w64 run-time library ${runtime} was not found")
  endif()
  install(FILES "${runtime_path}" DESTINATION .)
endforeach()

set(CPACK_GENERATOR NSIS64)
set(CPACK_PACKAGE_NAME "kvilon-agent")
set(CPACK_PACKAGE_VENDOR "Kvilon")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop agent of the Kvilon paid-mail service")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kvilon agent")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "kvilon-agent")
set(CPACK_PACKAGE_FILE_NAME "kvilon-agent-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
# A 64-bit Unicode installer; the script CPack writes is UTF-8 (the shortcut's name is Russian).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "INPUTCHARSET;UTF8")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Kvilon агент")
set(CPACK_NSIS_PACKAGE_NAME "Kvilon агент")
set(CPACK_NSIS_MUI_ICON "${KVILON_ICON}")
set(CPACK_NSIS_MUI_UNIICON "${KVILON_ICON}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "kvilon-agent.exe")
# The Start-menu shortcuts, to the executables at the top of the installation: the agent and the
# account set-up tool, named as their Linux desktop entries are.
set(CPACK_PACKAGE_EXECUTABLES
    "kvilon-agent;Kvilon агент;kvilon-agent-setup;Kvilon агент — учётная запись")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
# The installer's last page offers to set the account up, ticked only while the user has no
# settings file yet: cmake/NSIS.template.in, CMake's own template with a show function for that
# page (CPack takes the template it finds first in CMAKE_MODULE_PATH).
set(CPACK_NSIS_MUI_FINISHPAGE_RUN "kvilon-agent-setup.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
include(CPack)
