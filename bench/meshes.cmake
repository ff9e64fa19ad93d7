# Generator and display-list build time of the six relief meshes, each against a baseline.
add_executable(bench_meshes ${PROJECT_SOURCE_DIR}/bench/bench_meshes.cpp)
target_link_libraries(bench_meshes PRIVATE tiva_core tiva_relief_tools tiva_scaffold)
