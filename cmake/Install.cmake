# Installation by the Linux desktop conventions (cmake --install) and the Debian package built
# from it (cpack, see package.sh). Every installed file comes from packaging/ (the completion with
# its tables filled in from the commands of src/cli).

include(GNUInstallDirs)

option(KOVA_INSTALL_EMULATOR "Install kova-device-emulator too (package component 'emulator')" OFF)
set(KOVA_PACKAGE_MAINTAINER "TAVIR <info@tavir.hu>" CACHE STRING "Maintainer of the Debian package")
set(KOVA_SCREENSHOT_URL "${KOVA_WEBSITE}/kova-list/main-window.png"
    CACHE STRING "Where packaging/screenshots/main-window.png is published (AppStream metainfo)")

# Names the desktop entry, the icon and the AppStream component; the window announces it too.
set(KOVA_APP_ID "hu.tavir.kova_list")
target_compile_definitions(kova_app PRIVATE KOVA_APP_ID="${KOVA_APP_ID}")
# The rest is Linux's; the Windows zip is made by package-windows.sh.
if(WIN32)
  return()
endif()

set(kova_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(kova_staged ${PROJECT_BINARY_DIR}/packaging)

# The release date is the one of the changelog's latest entry, so the manual pages and the
# metainfo carry the same date as the package's history.
file(STRINGS ${kova_packaging}/debian/changelog kova_changelog_head LIMIT_COUNT 1)
file(STRINGS ${kova_packaging}/debian/changelog kova_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT kova_changelog_head MATCHES "\\(([^)]+)\\)"
   OR NOT kova_changelog_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/debian/changelog does not start with a dated entry")
endif()
string(REGEX MATCH "\\(([^)]+)\\)" _ "${kova_changelog_head}")
set(kova_changelog_version ${CMAKE_MATCH_1})
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " _ "${kova_changelog_trailer}")
set(kova_day ${CMAKE_MATCH_1})
set(kova_year ${CMAKE_MATCH_3})
set(kova_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND kova_months ${CMAKE_MATCH_2} kova_month)
if(kova_month LESS 0)
  message(FATAL_ERROR "packaging/debian/changelog: unknown month ${CMAKE_MATCH_2}")
endif()
math(EXPR kova_month "${kova_month} + 1")
if(kova_month LESS 10)
  set(kova_month 0${kova_month})
endif()
if(kova_day LESS 10)
  set(kova_day 0${kova_day})
endif()
set(KOVA_RELEASE_DATE ${kova_year}-${kova_month}-${kova_day})
if(NOT kova_changelog_version STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/debian/changelog's latest entry is ${kova_changelog_version}, the project "
                  "is ${PROJECT_VERSION}: add an entry for this version before packaging it")
endif()

# Text files filled in with the project's facts.
configure_file(${kova_packaging}/kova-list.desktop.in ${kova_staged}/${KOVA_APP_ID}.desktop @ONLY)
configure_file(${kova_packaging}/kova-list.metainfo.xml.in ${kova_staged}/${KOVA_APP_ID}.metainfo.xml @ONLY)
# The daily audit of the cameras: systemd user units, started by each user who wants it.
configure_file(${kova_packaging}/systemd/kova-list-audit.service.in ${kova_staged}/kova-list-audit.service @ONLY)
# A sync when a dropped export changes: a path unit per list, enabled by each user who wants it.
configure_file(${kova_packaging}/systemd/kova-list-sync@.service.in ${kova_staged}/kova-list-sync@.service @ONLY)

# Debian wants manual pages and the changelog compressed, without a time stamp in the gzip header.
find_program(KOVA_GZIP gzip REQUIRED)
set(kova_compressed)
function(kova_gzip source name)
  set(plain ${kova_staged}/gz/${name})
  configure_file(${source} ${plain} @ONLY)
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${KOVA_GZIP} -9nkf ${plain}
    DEPENDS ${plain}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(kova_compressed ${kova_compressed} ${plain}.gz PARENT_SCOPE)
endfunction()
kova_gzip(${kova_packaging}/man/kova-list.1.in kova-list.1)
kova_gzip(${kova_packaging}/man/kova-list-cli.1.in kova-list-cli.1)
kova_gzip(${kova_packaging}/man/kova-device-emulator.1.in kova-device-emulator.1)
kova_gzip(${kova_packaging}/debian/changelog changelog)

# The PNG sizes of the icon, drawn from the one SVG.
set(kova_icon_sizes 16 22 24 32 48 64 128 256)
set(kova_icon_svg ${kova_packaging}/icons/kova-list.svg)
set(kova_icons)
find_program(KOVA_RSVG_CONVERT rsvg-convert)
if(KOVA_RSVG_CONVERT)
  foreach(size IN LISTS kova_icon_sizes)
    set(png ${kova_staged}/icons/${size}x${size}/${KOVA_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${kova_staged}/icons/${size}x${size}
      COMMAND ${KOVA_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${kova_icon_svg}
      DEPENDS ${kova_icon_svg}
      COMMENT "Drawing the ${size}x${size} icon"
      VERBATIM)
    list(APPEND kova_icons ${png})
  endforeach()
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()
add_custom_target(kova_desktop_files ALL DEPENDS ${kova_compressed} ${kova_icons})

# What the package needs built, and no more (package.sh builds this target).
add_custom_target(kova_package_parts DEPENDS kova-list kova-list-cli kova_cli_completion kova_desktop_files)
if(KOVA_INSTALL_EMULATOR)
  add_dependencies(kova_package_parts kova-device-emulator)
endif()

# The installation: the program component is the kova-list package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)
set(kova_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc)

install(TARGETS kova-list kova-list-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${kova_staged}/${KOVA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT program)
install(FILES ${kova_staged}/${KOVA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT program)
install(FILES ${kova_icon_svg} RENAME ${KOVA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT program)
foreach(png IN LISTS kova_icons)
  get_filename_component(sized ${png} DIRECTORY)
  get_filename_component(sized ${sized} NAME)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${sized}/apps COMPONENT program)
endforeach()
install(FILES ${kova_staged}/gz/kova-list.1.gz ${kova_staged}/gz/kova-list-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
# Made from the commands' declarations at build time (src/cli/CMakeLists.txt).
install(FILES ${KOVA_CLI_COMPLETION} RENAME kova-list-cli
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT program)
install(FILES ${kova_packaging}/debian/copyright ${kova_staged}/gz/changelog.gz
        DESTINATION ${kova_docdir}/kova-list COMPONENT program)
# systemd looks for user units in <prefix>/lib/systemd/user, whatever the library folder is.
install(FILES ${kova_staged}/kova-list-audit.service ${kova_packaging}/systemd/kova-list-audit.timer
              ${kova_staged}/kova-list-sync@.service ${kova_packaging}/systemd/kova-list-sync@.path
        DESTINATION lib/systemd/user COMPONENT program)

if(KOVA_INSTALL_EMULATOR)
  install(TARGETS kova-device-emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT emulator)
  install(FILES ${kova_staged}/gz/kova-device-emulator.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT emulator)
  install(FILES ${kova_packaging}/debian/copyright ${kova_staged}/gz/changelog.gz
          DESTINATION ${kova_docdir}/kova-device-emulator COMPONENT emulator)
endif()

# The Debian package: one .deb per component, dependencies computed from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kova-list)
set(CPACK_PACKAGE_VENDOR ${KOVA_COMPANY_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KOVA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${KOVA_WEBSITE})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
if(KOVA_INSTALL_EMULATOR)
  list(APPEND CPACK_COMPONENTS_ALL emulator)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KOVA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kova-list)
# The window's platform plugin is loaded at run time, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "access list editor for KOVA number-plate cameras
KOVA List keeps the access lists of KOVA number-plate (ANPR) cameras: a
Wiegand match list (plate to Wiegand id-number) and a white, black and ignore
list (plate with an optional validity period). Operators edit the four lists
in a window, keep a list of cameras with their logins, and send all four lists
to every selected camera in one action, or receive them from one.
.
The kova-list-cli command does the same work from scripts.")
set(CPACK_DEBIAN_EMULATOR_PACKAGE_NAME kova-device-emulator)
set(CPACK_DEBIAN_EMULATOR_PACKAGE_SECTION net)
set(CPACK_DEBIAN_EMULATOR_DESCRIPTION
    "emulated KOVA number-plate cameras for trying KOVA List
kova-device-emulator answers like one or more KOVA number-plate cameras on
this machine (login, status and the four access list files), and can be made
to fail on purpose, for trying and testing KOVA List without a camera.")
include(CPack)
