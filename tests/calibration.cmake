# The look of the whole demo on the generated soundtrack and pictures, drawn offline.
tiva_test(test_calibration ${PROJECT_SOURCE_DIR}/tests/test_calibration.cpp)
target_link_libraries(test_calibration PRIVATE tiva_look tiva_test_ogg)
add_dependencies(test_calibration data_music data_pictures)
target_compile_definitions(test_calibration PRIVATE TIVA_MUSIC_FILE="${TIVA_DATA_DIR}/wobunmix.ogg")
