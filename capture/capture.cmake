# The demo drawn offline at chosen music times: the one way in for tiva-capture, the look
# tool, the benchmarks and the tests that draw frames at chosen times. No image library.
add_library(tiva_offline STATIC
    ${PROJECT_SOURCE_DIR}/capture/offline_clock.cpp
    ${PROJECT_SOURCE_DIR}/capture/offline_frames.cpp)
target_include_directories(tiva_offline PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva_offline PUBLIC tiva_core)
# The look of the whole demo measured on frames drawn offline: a library shared by the
# calibrate_look tool and its test. Not installed: it is for the demo's makers.
add_library(tiva_look STATIC ${PROJECT_SOURCE_DIR}/capture/look.cpp)
target_link_libraries(tiva_look PUBLIC tiva_offline)

# tiva-capture: the demo rendered offline, frame by frame, to PNG, Y4M or MP4 (ffmpeg).
# Its parts form a library of their own, which its tests and benchmark link as well.
# Only this tool and calibrate_look, which writes its chart and sheet as PNG, need libpng,
# so the demo builds without it.
find_package(PNG)
option(TIVA_BUILD_CAPTURE "Build tiva-capture (needs libpng)" ${PNG_FOUND})
if(TIVA_BUILD_CAPTURE)
    if(NOT PNG_FOUND)
        message(FATAL_ERROR "TIVA_BUILD_CAPTURE needs libpng: apt-get install libpng-dev")
    endif()
    add_library(tiva_capture_parts STATIC
        ${PROJECT_SOURCE_DIR}/capture/options.cpp
        ${PROJECT_SOURCE_DIR}/capture/writers.cpp
        ${PROJECT_SOURCE_DIR}/capture/ffmpeg_pipe.cpp)
    target_include_directories(tiva_capture_parts PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tiva_capture_parts PUBLIC tiva_offline PNG::PNG)
    add_executable(tiva-capture ${PROJECT_SOURCE_DIR}/capture/capture_main.cpp)
    target_link_libraries(tiva-capture PRIVATE tiva_capture_parts)
    install(TARGETS tiva-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_executable(calibrate_look ${PROJECT_SOURCE_DIR}/capture/calibrate_look.cpp)
    target_link_libraries(calibrate_look PRIVATE tiva_look tiva_capture_parts)
else()
    message(STATUS "libpng not found: tiva-capture and its tests are left out")
endif()
