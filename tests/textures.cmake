# JPEG textures, texture binding and mesh drawing.

# Loads one picture in its own process, so tests can watch a fatal JPEG error end it.
add_executable(texture_probe ${PROJECT_SOURCE_DIR}/tests/texture_probe.cpp)
target_link_libraries(texture_probe PRIVATE tiva_core tiva_scaffold)

tiva_test(test_textures ${PROJECT_SOURCE_DIR}/tests/test_textures.cpp)
target_link_libraries(test_textures PRIVATE tiva_jpeg_write)
target_compile_definitions(test_textures PRIVATE TEXTURE_PROBE="$<TARGET_FILE:texture_probe>")
add_dependencies(test_textures texture_probe)

tiva_test(test_textures_draw ${PROJECT_SOURCE_DIR}/tests/test_textures_draw.cpp)

# Runs in the build tree on the pictures the build draws into data/.
tiva_test(test_textures_assets ${PROJECT_SOURCE_DIR}/tests/test_textures_assets.cpp)
target_compile_definitions(test_textures_assets PRIVATE TEXTURE_PROBE="$<TARGET_FILE:texture_probe>")
add_dependencies(test_textures_assets texture_probe data_pictures)

# The real binary: a broken picture ends start-up with the library's message and status 1.
add_test(NAME textures_end_to_end
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/textures_end_to_end.sh $<TARGET_FILE:tiva>
                 ${PROJECT_SOURCE_DIR} ${TIVA_DATA_DIR})
tiva_real_time_test(textures_end_to_end)
