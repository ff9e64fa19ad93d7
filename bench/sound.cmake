# CPU share of the sound layer while it plays, and the quality of its position clock.
add_executable(bench_sound ${PROJECT_SOURCE_DIR}/bench/bench_sound.cpp)
target_link_libraries(bench_sound PRIVATE tiva_core tiva_test_ogg tiva_scaffold)
