# Scene recipes, the pictures of every scene, and the whole demo end to end.
tiva_test(test_scenes tests/test_scenes.cpp)

# The whole demo, played through by the real binary on the generated data (about 102 s).
add_test(NAME demo_end_to_end
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/demo_end_to_end.sh $<TARGET_FILE:tiva>
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(demo_end_to_end PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 240)
tiva_test(test_scene_pictures tests/test_scene_pictures.cpp)
