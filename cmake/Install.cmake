# What `cmake --install` puts where, and the Debian package CPack makes of it:
#   bin/zarph, bin/zarph-issue
#   share/zarph/issue2/            the sample issue's six files and its titles file
#   share/zarph/web/               the web page's code (when its toolchain is installed)
#   share/man/man1/zarph.1.gz, share/man/man1/zarph-issue.1.gz
#   share/applications/zarph.desktop, share/icons/hicolor/NxN/apps/zarph.png
#   share/doc/zarph/               the README, the references of the formats, the scripting
#                                  and the score, the copyright and the changelog
include(GNUInstallDirs)

set(ZARPH_INSTALL_ISSUE_DIR ${CMAKE_INSTALL_DATADIR}/zarph/issue2 CACHE STRING
    "Where the sample issue is installed, relative to the prefix")

# The reader names the installed issue to someone who starts it on a folder without one.
if(IS_ABSOLUTE "${ZARPH_INSTALL_ISSUE_DIR}")
  set(ZARPH_INSTALLED_ISSUE "${ZARPH_INSTALL_ISSUE_DIR}")
else()
  set(ZARPH_INSTALLED_ISSUE "${CMAKE_INSTALL_PREFIX}/${ZARPH_INSTALL_ISSUE_DIR}")
endif()
target_compile_definitions(zarph PRIVATE ZARPH_INSTALLED_ISSUE="${ZARPH_INSTALLED_ISSUE}")

install(TARGETS zarph zarph-issue RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) drops the compiler's notes too, as Debian's own packages
# do: strip alone keeps them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program zarph zarph-issue)
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${path}\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"could not strip the notes from \${path}: \${failed}\")
      endif()
    endforeach()
  endif()")
install(FILES ${ZARPH_SAMPLE_FILES} DESTINATION ${ZARPH_INSTALL_ISSUE_DIR})
# The web page's code, which zarph-issue web copies beside an issue it publishes.
if(ZARPH_WEB_PAGE_BUILT)
  install(DIRECTORY ${ZARPH_WEB_PAGE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zarph/web)
  # Its index.html is the page a published issue opens with, not documentation.
  file(WRITE ${CMAKE_BINARY_DIR}/lintian-overrides
       "zarph: package-contains-documentation-outside-usr-share-doc [usr/share/zarph/web/index.html]\n")
  install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME zarph)
endif()

# Manual pages: installed as written (their footer gives the version, the same read from the
# source tree), compressed as Debian wants them (-n: no name or time in
# the header, so that the same page gives the same bytes).
find_program(ZARPH_GZIP gzip REQUIRED)
set(ZARPH_MAN_PAGES)
foreach(page zarph.1 zarph-issue.1)
  string(REGEX REPLACE ".*\\." "" section ${page})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} COPYONLY)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${ZARPH_GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND ZARPH_MAN_PAGES ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${ZARPH_MAN_PAGES})

# The icon: the "Z" of the intro picture's title, a square of 72 pixels at (19, 7), in the
# sizes desktops ask for most.
add_executable(make-icon tools/make-icon.cpp)
target_link_libraries(make-icon PRIVATE zarph_display)
set(ZARPH_ICONS)
foreach(size 48 128 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zarph.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND make-icon ${ZARPH_GENERATED}/pictures/intro.png 19 7 72 ${size} ${icon}
    DEPENDS make-icon ${ZARPH_GENERATED}/pictures/intro.png
    COMMENT "Drawing the ${size} x ${size} icon from the intro picture")
  list(APPEND ZARPH_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${ZARPH_ICONS})
add_dependencies(icons sample-sources)

# The desktop entry names the installed program and issue, so it is written when installing.
set(ZARPH_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/desktop/zarph.desktop)
install(CODE "
  set(ZARPH_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/dist/zarph.desktop.in\")
  set(ZARPH_DESKTOP_OUTPUT \"${ZARPH_DESKTOP_ENTRY}\")
  set(ZARPH_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZARPH_ISSUE_DIR \"${ZARPH_INSTALL_ISSUE_DIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake\")")
install(FILES ${ZARPH_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(ZARPH_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${ZARPH_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/dist/changelog ${CMAKE_BINARY_DIR}/doc/changelog
  COMMAND ${ZARPH_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${ZARPH_CHANGELOG})
install(FILES README.md docs/FORMATS.md docs/SCRIPTING.md issue/music/SCORE.md dist/copyright
        ${ZARPH_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `./package`, or `cmake --build build --target package`.
set(ZARPH_MAINTAINER "Zarph developers <zarph@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarph)
set(CPACK_PACKAGE_VENDOR "The Zarph developers")
set(CPACK_PACKAGE_CONTACT "${ZARPH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of the disk magazine Zarph Magazine Issue #2")
set(CPACK_PACKAGE_DESCRIPTION [[
The reader of an electronic disk magazine of the DOS era, re-implemented
on an emulated PC of its own: a pull-down menu bar in the 80 x 25 colour
text mode, a scrolling article reader, ANSI art drawn line by line,
320 x 200 VGA pictures that fade in and out, and module music.
It runs in a window, in any modern terminal, or headless for scripts.
A complete sample issue is included, and zarph-issue builds, checks and
extracts issues of one's own.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The reader of a magazine's articles and text-mode art, and the tools that make them: not a
# game, whose programs Debian would want in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
