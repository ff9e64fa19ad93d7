# CPU share of the sound layer while it plays, and the quality of its position clock.
add_executable(bench_sound ${PROJECT_SOURCE_DIR}/bench/bench_sound.cpp)
target_link_libraries(bench_sound PRIVATE tiva_core tiva_test_ogg tiva_scaffold)
# What opening the music safely costs: the scale and the driver probe in child processes,
# and a file whose pages carry no position against the same file with them.
add_executable(bench_sound_open ${PROJECT_SOURCE_DIR}/bench/bench_sound_open.cpp)
target_link_libraries(bench_sound_open PRIVATE tiva_core tiva_test_ogg)
# The sync measure's reference on a PulseAudio sink's own timeline (bench/sync_measure.py).
if(PULSE_FOUND)
    add_executable(sync_marker ${PROJECT_SOURCE_DIR}/bench/sync_marker.cpp)
    target_link_libraries(sync_marker PRIVATE PkgConfig::PULSE)
endif()
