# Capture speed of tiva-capture (Y4M, PNG, MP4) next to the live demo's frame rate.
if(TARGET tiva-capture)
    add_executable(bench_capture ${PROJECT_SOURCE_DIR}/bench/bench_capture.cpp)
    target_link_libraries(bench_capture PRIVATE tiva_capture_parts tiva_scaffold)
    target_compile_definitions(bench_capture PRIVATE TIVA_CAPTURE="$<TARGET_FILE:tiva-capture>")
    add_dependencies(bench_capture tiva-capture)
endif()
