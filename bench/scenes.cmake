# Frames per second of each scene next to the fill floor; start-up time to the first frame.
add_executable(bench_scenes bench/bench_scenes.cpp)
target_link_libraries(bench_scenes PRIVATE tiva_offline tiva_scaffold)
