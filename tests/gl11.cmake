# The GL 1.1 layer on OpenGL ES 2.0 (layer builds only): its own logic against a real ES 2.0
# context, and stills of every part against the default build's (TIVA_REFERENCE_BUILD, the
# build folder of the system's GL 1.1, which also holds the data both captures read).
if(TIVA_GL_LAYER)
    tiva_test(test_gl11 ${PROJECT_SOURCE_DIR}/tests/test_gl11.cpp)

    set(TIVA_REFERENCE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
        "Build folder of the default (system GL 1.1) build, for the layer's equivalence test")
    if(TARGET tiva-capture)
        add_executable(test_gl11_equivalence ${PROJECT_SOURCE_DIR}/tests/test_gl11_equivalence.cpp)
        target_link_libraries(test_gl11_equivalence PRIVATE GTest::gtest_main tiva_test_picture)
        target_compile_definitions(test_gl11_equivalence PRIVATE
            TIVA_LAYER_CAPTURE="$<TARGET_FILE:tiva-capture>"
            TIVA_REFERENCE_CAPTURE="${TIVA_REFERENCE_BUILD}/tiva-capture")
        add_dependencies(test_gl11_equivalence tiva-capture)
        add_test(NAME test_gl11_equivalence COMMAND test_gl11_equivalence
                 WORKING_DIRECTORY ${TIVA_REFERENCE_BUILD})
    endif()
endif()
