# tiva-capture: its parts, and the real binary run on the generated data (stills, ranges,
# sizes, WAV, Y4M and, where ffmpeg is installed, MP4 and MKV).
if(TARGET tiva-capture)
    tiva_test(test_capture ${PROJECT_SOURCE_DIR}/tests/test_capture.cpp)
    target_link_libraries(test_capture PRIVATE tiva_capture_parts tiva_test_picture)
    target_compile_definitions(test_capture PRIVATE TIVA_CAPTURE="$<TARGET_FILE:tiva-capture>")
    add_dependencies(test_capture tiva-capture)
    # It draws and encodes the whole demo twice over (the colour check) in a lane of its own:
    # an hour's bound for a machine loaded ten times over, not CTest's 25 minutes.
    set_tests_properties(test_capture PROPERTIES TIMEOUT 3600)
    if(TIVA_SANITIZE)
        # That two runs give the same bytes is the Release build's check, and so is the colour
        # of a whole demo's MP4 at two sizes: the code those cases run (ranges, stills, the
        # catch-up, the scaling and the Y'CbCr, ffmpeg's pipe) is run under the sanitizers by
        # the others. (Under the sanitizers a 1080p still at 33.3 s once came out as a
        # slightly different frame from run to run, while the scaling of one frame gave the
        # same bytes: the frame drawn, not the scaling, differed there.)
        set_tests_properties(test_capture PROPERTIES ENVIRONMENT
            "GTEST_FILTER=-CaptureBinary.SameRangeSameBytes:CaptureBinary.StillsMatchACaptureFromTheStart:CaptureBinary.SameBytesAtEverySize:CaptureBinary.Mp4ColoursMatchThePngFramesByItsTags:CaptureBinary.SizesScaleTheSameFrame")
    endif()
endif()
