# The spectrum-gain calibration: a library shared by the tool and its test.
add_library(tiva_calibration STATIC tools/calibration.cpp)
target_include_directories(tiva_calibration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tiva_calibration PUBLIC tiva_core)
add_executable(calibrate_spectrum tools/calibrate_spectrum.cpp)
target_link_libraries(calibrate_spectrum PRIVATE tiva_calibration)
