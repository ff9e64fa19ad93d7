# The fifteen JPEG pictures of the data folder, generated at build time.
# The JPEG writer is shared with the loader's tests, which encode their own pictures.
add_library(tiva_jpeg_write STATIC ${PROJECT_SOURCE_DIR}/tools/jpeg_write.cpp)
target_include_directories(tiva_jpeg_write PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva_jpeg_write PUBLIC JPEG::JPEG)

add_executable(make_pictures ${PROJECT_SOURCE_DIR}/tools/make_pictures.cpp)
target_link_libraries(make_pictures PRIVATE tiva_jpeg_write tiva_heightfield)

set(TIVA_PICTURES
    overlay1.jpg overlay2.jpg overlay3.jpg overlay4.jpg
    overlay5.jpg overlay6.jpg overlay7.jpg overlay8.jpg
    logo.jpg face1.jpg quenmap.jpg dakelmap.jpg vemsimap.jpg zubomap.jpg fylomap.jpg)
list(TRANSFORM TIVA_PICTURES PREPEND ${TIVA_DATA_DIR}/ OUTPUT_VARIABLE TIVA_PICTURE_FILES)
add_custom_command(
    OUTPUT ${TIVA_PICTURE_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TIVA_DATA_DIR}
    COMMAND make_pictures ${TIVA_DATA_DIR}
    DEPENDS make_pictures
    COMMENT "Drawing the fifteen pictures into ${TIVA_DATA_DIR}"
    VERBATIM)
add_custom_target(data_pictures ALL DEPENDS ${TIVA_PICTURE_FILES})
install(FILES ${TIVA_PICTURE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tiva/data)
