# Relief meshes: the six tables against every rule and against their generator, the
# validator on broken tables, and the display lists read back through GL feedback.
tiva_test(test_meshes_tables ${PROJECT_SOURCE_DIR}/tests/test_meshes_tables.cpp)
target_link_libraries(test_meshes_tables PRIVATE tiva_relief_tools)
add_dependencies(test_meshes_tables make_meshes)
target_compile_definitions(test_meshes_tables PRIVATE
    TIVA_MAKE_MESHES="$<TARGET_FILE:make_meshes>"
    TIVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
tiva_test(test_meshes_gl ${PROJECT_SOURCE_DIR}/tests/test_meshes_gl.cpp)
