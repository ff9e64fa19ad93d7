# Height fields of the six reliefs, shared with the picture generator.
add_library(tiva_heightfield STATIC ${PROJECT_SOURCE_DIR}/tools/heightfield.cpp)
target_include_directories(tiva_heightfield PUBLIC ${PROJECT_SOURCE_DIR})
