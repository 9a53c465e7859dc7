# The Windows installation and its 64-bit NSIS installer: `cpack -G NSIS64` in the build folder
# (scripts/windows/build does it). This Qt has no deployment tool, so what the program needs beside
# its executable is listed here by hand; scripts/windows/test checks that nothing is missing.

# The program's icon, for the executables (through their resource scripts) and the installer:
# every size Windows asks for, from the list and title bars (16, 24) to Explorer's largest (256).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KVILON_ICON "${PROJECT_BINARY_DIR}/kvilon-agent.ico")
set(KVILON_ICON_PICTURES)
foreach(size 16 24 32 48 256)
  list(APPEND KVILON_ICON_PICTURES "${PROJECT_SOURCE_DIR}/resources/icons/kvilon-agent-${size}.png")
endforeach()
add_custom_command(OUTPUT "${KVILON_ICON}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/png-to-ico.py" "${KVILON_ICON}"
          ${KVILON_ICON_PICTURES}
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/png-to-ico.py" ${KVILON_ICON_PICTURES})
# The executable lives in another folder, where this command's output is not seen: a target of
# its own makes the icon before the resource script is compiled.
add_custom_target(kvilon_icon DEPENDS "${KVILON_ICON}")

# Each program's resource script: the icon and the version information Explorer's properties,
# the Task Manager and SmartScreen show (description, product, version, copyright).
set(KVILON_COPYRIGHT "© 2026 Kvilon agent developers")
function(kvilon_windows_resources target file_name description)
  set(script "${PROJECT_BINARY_DIR}/${target}.rc")
  file(WRITE "${script}" "#pragma code_page(65001)
1 ICON \"${KVILON_ICON}\"
1 VERSIONINFO
FILEVERSION ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0
PRODUCTVERSION ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0
FILEOS 0x40004
FILETYPE 0x1
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"041904B0\"
    BEGIN
      VALUE \"CompanyName\", \"Kvilon\"
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"${target}\"
      VALUE \"LegalCopyright\", \"${KVILON_COPYRIGHT}\"
      VALUE \"OriginalFilename\", \"${file_name}\"
      VALUE \"ProductName\", \"Kvilon агент\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x0419, 1200
  END
END
")
  set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${KVILON_ICON}")
  target_sources(${target} PRIVATE "${script}")
  add_dependencies(${target} kvilon_icon)
endfunction()
kvilon_windows_resources(kvilon-agent kvilon-agent.exe "Kvilon агент")
kvilon_windows_resources(kvilon-agent-console kvilon-agent.com "Kvilon агент для командной строки")
kvilon_windows_resources(kvilon-agent-setup kvilon-agent-setup.exe
                         "Kvilon агент — учётная запись")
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
set(CPACK_NSIS_DISPLAY_NAME "Kvilon агент")
set(CPACK_NSIS_PACKAGE_NAME "Kvilon агент")
set(CPACK_NSIS_MUI_ICON "${KVILON_ICON}")
set(CPACK_NSIS_MUI_UNIICON "${KVILON_ICON}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "kvilon-agent.exe")
set(CPACK_KVILON_COPYRIGHT "${KVILON_COPYRIGHT}")
# The installer's pages, shortcuts, uninstall entry and uninstaller are our own script,
# cmake/NSIS.template.in (CPack takes the template it finds first in CMAKE_MODULE_PATH): for the
# current user without administrator rights by default, the Start-menu entries in Russian, the
# last page's option to set the account up ticked only while the user has no settings file.
include(CPack)
