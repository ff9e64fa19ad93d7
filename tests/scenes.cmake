# Scene recipes, the pictures of every scene, and the whole demo end to end.
tiva_test(test_scenes tests/test_scenes.cpp)

# The whole demo, played through by the real binary on the generated data (about 102 s).
# The one full play of the real soundtrack: not repeated under the sanitizers, where every
# scene is drawn by test_calibration and test_scene_pictures and the end of the music ends
# the binary in sound_end_exit and sound_end_hidden (label not_sanitized, see test.sh).
add_test(NAME demo_end_to_end
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/demo_end_to_end.sh $<TARGET_FILE:tiva>
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(demo_end_to_end PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 240
                     LABELS not_sanitized)
tiva_real_time_test(demo_end_to_end)
tiva_test(test_scene_pictures tests/test_scene_pictures.cpp)
target_link_libraries(test_scene_pictures PRIVATE tiva_offline)
