# Height fields of the six reliefs, shared with the picture generator.
add_library(tiva_heightfield STATIC ${PROJECT_SOURCE_DIR}/tools/heightfield.cpp)
target_include_directories(tiva_heightfield PUBLIC ${PROJECT_SOURCE_DIR})

# Triangulation, table printing and the table validator, shared by make_meshes, the mesh
# tests and the mesh benchmark.
add_library(tiva_relief_tools STATIC
    ${PROJECT_SOURCE_DIR}/tools/tin.cpp
    ${PROJECT_SOURCE_DIR}/tools/relief_tin.cpp
    ${PROJECT_SOURCE_DIR}/tools/mesh_validate.cpp)
target_link_libraries(tiva_relief_tools PUBLIC tiva_heightfield)

# Rebuilds assets/mesh_<tag>.cpp: run `make_meshes assets` from the source root.
add_executable(make_meshes ${PROJECT_SOURCE_DIR}/tools/make_meshes.cpp)
target_link_libraries(make_meshes PRIVATE tiva_relief_tools)
