# The soundtrack: synthesised and Vorbis-encoded at build time, deterministically.
add_executable(make_music tools/make_music.cpp tools/synth.cpp)
target_include_directories(make_music PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_music PRIVATE PkgConfig::VORBIS)

add_custom_command(
    OUTPUT ${TIVA_DATA_DIR}/wobunmix.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TIVA_DATA_DIR}
    COMMAND make_music ${TIVA_DATA_DIR}/wobunmix.ogg
    DEPENDS make_music
    COMMENT "Synthesising data/wobunmix.ogg"
    VERBATIM)
add_custom_target(data_music ALL DEPENDS ${TIVA_DATA_DIR}/wobunmix.ogg)
install(FILES ${TIVA_DATA_DIR}/wobunmix.ogg DESTINATION ${CMAKE_INSTALL_DATADIR}/tiva/data)
