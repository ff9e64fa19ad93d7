# The spectrum gain against the soundtrack: the kept calibration table, recomputed.
tiva_test(test_calibration ${PROJECT_SOURCE_DIR}/tests/test_calibration.cpp)
target_link_libraries(test_calibration PRIVATE tiva_calibration)
add_dependencies(test_calibration data_music)
target_compile_definitions(test_calibration PRIVATE
    TIVA_MUSIC_FILE="${TIVA_DATA_DIR}/wobunmix.ogg"
    TIVA_CALIBRATION_TABLE="${PROJECT_SOURCE_DIR}/bench/calibration.md")
