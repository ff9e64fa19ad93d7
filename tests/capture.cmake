# tiva-capture: its parts, and the real binary run on the generated data (stills, ranges,
# WAV, Y4M and, where ffmpeg is installed, MP4).
if(TARGET tiva-capture)
    tiva_test(test_capture ${PROJECT_SOURCE_DIR}/tests/test_capture.cpp)
    target_link_libraries(test_capture PRIVATE tiva_capture_parts tiva_test_picture)
    target_compile_definitions(test_capture PRIVATE TIVA_CAPTURE="$<TARGET_FILE:tiva-capture>")
    add_dependencies(test_capture tiva-capture)
    if(TIVA_SANITIZE)
        # That two runs give the same bytes is the Release build's check: the code those two
        # cases run (ranges, stills, the catch-up that draws or skips the frames before) is
        # run under the sanitizers by the others.
        set_tests_properties(test_capture PROPERTIES ENVIRONMENT
            "GTEST_FILTER=-CaptureBinary.SameRangeSameBytes:CaptureBinary.StillsMatchACaptureFromTheStart")
    endif()
endif()
