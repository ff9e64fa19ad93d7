# The look of the whole demo on the generated soundtrack and pictures, drawn offline.
tiva_test(test_calibration ${PROJECT_SOURCE_DIR}/tests/test_calibration.cpp)
target_link_libraries(test_calibration PRIVATE tiva_look tiva_test_ogg)
add_dependencies(test_calibration data_music data_pictures)
target_compile_definitions(test_calibration PRIVATE TIVA_MUSIC_FILE="${TIVA_DATA_DIR}/wobunmix.ogg")
# The whole demo drawn again with the flash limiter: a thousand frames of the same code the
# first pass draws, so the sanitizers would add nothing (the limiter's own code runs under them
# in the strobe tests); in the Release pass only.
set(calibration_filter "-Flashes.WholeDemoWithReducedFlashing*")
if(TIVA_SANITIZE)
    # Likewise the whole demo on low-passed music: the frame code the whole-demo look draws,
    # on other music.
    string(APPEND calibration_filter ":Look.MusicWithoutHighsStaysLit")
endif()
set_tests_properties(test_calibration PROPERTIES ENVIRONMENT "GTEST_FILTER=${calibration_filter}")
add_test(NAME test_calibration_reduced_flashing
         COMMAND test_calibration --gtest_filter=Flashes.WholeDemoWithReducedFlashing*
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(test_calibration_reduced_flashing PROPERTIES LABELS not_sanitized)
