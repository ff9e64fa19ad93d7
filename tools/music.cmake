# The soundtrack: synthesised and Vorbis-encoded at build time, deterministically.
# The float mix and its measurements form a library, linked by the encoder, measure_music and
# the mix tests.
add_library(tiva_music STATIC tools/synth.cpp tools/music_mix.cpp tools/mix_analysis.cpp)
target_include_directories(tiva_music PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva_music PUBLIC kissfft::kissfft-float)
# The one Ogg Vorbis writer, shared with the sound tests and benchmarks.
add_library(tiva_ogg_write STATIC tools/ogg_write.cpp)
target_include_directories(tiva_ogg_write PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva_ogg_write PUBLIC PkgConfig::VORBIS)
add_executable(make_music tools/make_music.cpp)
target_link_libraries(make_music PRIVATE tiva_music tiva_ogg_write)
add_executable(measure_music tools/measure_music.cpp)
target_link_libraries(measure_music PRIVATE tiva_music PkgConfig::VORBIS)

add_custom_command(
    OUTPUT ${TIVA_DATA_DIR}/wobunmix.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TIVA_DATA_DIR}
    COMMAND make_music ${TIVA_DATA_DIR}/wobunmix.ogg
    DEPENDS make_music
    COMMENT "Synthesising data/wobunmix.ogg"
    VERBATIM)
add_custom_target(data_music ALL DEPENDS ${TIVA_DATA_DIR}/wobunmix.ogg)
install(FILES ${TIVA_DATA_DIR}/wobunmix.ogg DESTINATION ${CMAKE_INSTALL_DATADIR}/tiva/data)
