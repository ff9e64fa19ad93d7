# Everything installed besides the programs and the data (tools/, capture/): the menu
# entry, its icon made from the logo picture, the manual page, the README; and the Debian
# package made by `cpack -G DEB` in the build folder.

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

install(FILES ${CMAKE_CURRENT_LIST_DIR}/tiva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tiva.6 ${CMAKE_CURRENT_LIST_DIR}/tiva-capture.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6) # tiva-capture.6 points to tiva.6
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: dependencies computed from the binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME tiva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo in time with its music")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "TIVA plays one piece of drum-and-bass music and a fixed sequence of relief-mesh scenes "
    "under moving cameras, with blurs, ripples and overlay flashes, all driven by the music's "
    "play position and spectrum. 640x480 OpenGL, full screen or a window. tiva-capture renders "
    "the demo offline to a video.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TIVA maintainers <maintainers@users.noreply.c-seed-0c74199a.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# the question box draws its text with the X core fonts; MP4 output runs ffmpeg
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xfonts-base")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tiva_<version>_<arch>.deb
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
