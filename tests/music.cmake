# The generated soundtrack: decoded and measured, and the generator run again for identical bytes.
tiva_test(test_music ${PROJECT_SOURCE_DIR}/tests/test_music.cpp)
add_dependencies(test_music data_music)
target_compile_definitions(test_music PRIVATE
    TIVA_MUSIC_FILE="${TIVA_DATA_DIR}/wobunmix.ogg"
    TIVA_MAKE_MUSIC="$<TARGET_FILE:make_music>")
# The float mix before encoding, as one table of mastering figures.
tiva_test(test_music_mix ${PROJECT_SOURCE_DIR}/tests/test_music_mix.cpp)
target_link_libraries(test_music_mix PRIVATE tiva_music)
# The music's figures are the same whatever the build, and the synthesis they measure runs
# under the sanitizers when the sanitized build makes its data: both in the Release lanes only.
set_tests_properties(test_music test_music_mix PROPERTIES LABELS not_sanitized)
