# Capture speed of tiva-capture (Y4M, PNG, MP4) next to the live demo's frame rate.
if(TARGET tiva-capture)
    add_executable(bench_capture ${PROJECT_SOURCE_DIR}/bench/bench_capture.cpp)
    target_link_libraries(bench_capture PRIVATE tiva_capture_parts tiva_scaffold)
    target_compile_definitions(bench_capture PRIVATE TIVA_CAPTURE="$<TARGET_FILE:tiva-capture>")
    add_dependencies(bench_capture tiva-capture)
endif()
# Cost of the flash limiter (--reduce-flashing) next to the plain frame.
if(TARGET tiva_capture_parts)
    add_executable(bench_flashes ${PROJECT_SOURCE_DIR}/bench/bench_flashes.cpp)
    target_link_libraries(bench_flashes PRIVATE tiva_capture_parts tiva_scaffold)
endif()
