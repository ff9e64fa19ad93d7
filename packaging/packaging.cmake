# Everything installed besides the programs and the data (tools/, capture/): the menu
# entry, its icon made from the logo picture, the AppStream metainfo, the manual page, the
# README and the licence; and the Debian package made by `cpack -G DEB` in the build folder
# (packaging/build-deb.sh builds it with Debian's hardening flags).

# The icon: the middle of the generated logo, where the letters are, scaled by ImageMagick.
find_program(TIVA_CONVERT convert)
set(TIVA_ICON_SIZES 48 128)
if(TIVA_CONVERT)
    set(TIVA_ICON_FILES)
    foreach(size ${TIVA_ICON_SIZES})
        set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tiva.png)
        add_custom_command(
            OUTPUT ${icon}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${TIVA_CONVERT} ${TIVA_DATA_DIR}/logo.jpg -gravity center -crop 448x448+0+0
                    +repage -resize ${size}x${size} -strip ${icon}
            DEPENDS ${TIVA_DATA_DIR}/logo.jpg
            COMMENT "Making the ${size}x${size} icon from data/logo.jpg"
            VERBATIM)
        list(APPEND TIVA_ICON_FILES ${icon})
        install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(data_icons ALL DEPENDS ${TIVA_ICON_FILES})
    add_dependencies(data_icons data_pictures)
else()
    message(WARNING "ImageMagick's convert not found: the menu entry will have no icon "
                    "(apt-get install imagemagick)")
endif()

# The menu entry is named after the AppStream id, as software centres expect.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.tiva.Tiva.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.tiva.Tiva.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tiva.6 ${CMAKE_CURRENT_LIST_DIR}/tiva-capture.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6) # tiva-capture.6 points to tiva.6
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: dependencies computed from the binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME tiva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo in time with its music")
# Wrapped by hand: dpkg shows each line as it is, and lintian wants them under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "TIVA plays one piece of drum-and-bass music and a fixed sequence of\n"
    "relief-mesh scenes under moving cameras, with blurs, ripples and overlay\n"
    "flashes, all driven by the music's play position and spectrum: 640x480\n"
    "OpenGL, full screen or in a window. The demo flashes; --reduce-flashing\n"
    "softens it.\n"
    ".\n"
    "tiva-capture renders the demo offline to a video, PNG frames or a still.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TIVA maintainers <maintainers@users.noreply.c-seed-0c74199a.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The start-up question box (SDL's X11 message box) draws its text with the X core fonts:
# without xfonts-base, on a box with no other core fonts (a minimal install, a bare X
# server), it cannot be shown. Policy 11.8.5 forbids depending on a font package, so it is
# recommended; --window and --fullscreen skip the box. ffmpeg serves `tiva-capture --out
# NAME.mp4` alone and pulls about 140 packages in: suggested.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
# Debian's layout, made in the staging folder (packaging/deb/layout.cmake): the programs
# in /usr/games (policy 11.11), the manual pages gzipped, the copyright file and the
# changelog. `cmake --install` keeps the plain bin/ layout.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb/layout.cmake)
set(CPACK_TIVA_DEB_DIR ${CMAKE_CURRENT_LIST_DIR}/deb)
set(CPACK_TIVA_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tiva_<version>_<arch>.deb
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
