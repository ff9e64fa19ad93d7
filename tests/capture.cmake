# tiva-capture: its parts, and the real binary run on the generated data (stills, ranges,
# WAV, Y4M and, where ffmpeg is installed, MP4).
tiva_test(test_capture ${PROJECT_SOURCE_DIR}/tests/test_capture.cpp
          ${PROJECT_SOURCE_DIR}/capture/options.cpp
          ${PROJECT_SOURCE_DIR}/capture/offline_clock.cpp
          ${PROJECT_SOURCE_DIR}/capture/writers.cpp
          ${PROJECT_SOURCE_DIR}/capture/ffmpeg_pipe.cpp)
target_link_libraries(test_capture PRIVATE PNG::PNG)
target_compile_definitions(test_capture PRIVATE TIVA_CAPTURE="$<TARGET_FILE:tiva-capture>")
add_dependencies(test_capture tiva-capture)
