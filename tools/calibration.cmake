# The look calibration: the whole demo drawn offline and measured, a library shared by the
# tool and its test. It draws through the capture tool's offline frame code.
add_library(tiva_calibration STATIC tools/calibration.cpp)
target_include_directories(tiva_calibration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva_calibration PUBLIC tiva_capture_parts)
add_executable(calibrate_look tools/calibrate_look.cpp)
target_link_libraries(calibrate_look PRIVATE tiva_calibration)
