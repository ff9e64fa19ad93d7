# Start-up asset loading against plain libjpeg decoding, and the picture generator's time.
add_executable(bench_textures ${PROJECT_SOURCE_DIR}/bench/bench_textures.cpp)
target_link_libraries(bench_textures PRIVATE tiva_core tiva_scaffold)
target_compile_definitions(bench_textures PRIVATE
    TIVA_BUILD_DIR="${CMAKE_BINARY_DIR}" MAKE_PICTURES="$<TARGET_FILE:make_pictures>")
add_dependencies(bench_textures make_pictures data_pictures)
