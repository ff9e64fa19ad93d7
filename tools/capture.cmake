# tiva-capture: the demo rendered offline, frame by frame, to PNG, Y4M or MP4 (ffmpeg).
find_package(PNG REQUIRED)
add_executable(tiva-capture
    ${PROJECT_SOURCE_DIR}/capture/capture_main.cpp
    ${PROJECT_SOURCE_DIR}/capture/options.cpp
    ${PROJECT_SOURCE_DIR}/capture/offline_clock.cpp
    ${PROJECT_SOURCE_DIR}/capture/writers.cpp
    ${PROJECT_SOURCE_DIR}/capture/ffmpeg_pipe.cpp)
target_include_directories(tiva-capture PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva-capture PRIVATE tiva_core PNG::PNG)
