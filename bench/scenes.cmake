# Frames per second of each scene next to the fill floor; start-up time to the first frame.
add_executable(bench_scenes bench/bench_scenes.cpp)
target_link_libraries(bench_scenes PRIVATE tiva_offline tiva_scaffold)

# The whole frame at chosen music times: the desktop side of bench/bench_web.py.
add_executable(bench_frames bench/bench_frames.cpp)
target_link_libraries(bench_frames PRIVATE tiva_offline tiva_scaffold)

# A plain fill and frame copies on the desktop's GL: the desktop side of bench/bench_web_fill.py.
add_executable(bench_fill bench/bench_fill.cpp)
target_link_libraries(bench_fill PRIVATE tiva_scaffold)
