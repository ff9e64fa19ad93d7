# Frame cost of the screen effects and the overlay flash against a plain fill floor.
add_executable(bench_effects bench/bench_effects.cpp)
target_link_libraries(bench_effects PRIVATE tiva_core tiva_scaffold)
