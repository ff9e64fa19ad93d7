# Start-up, the command line and the real binary end to end.
tiva_test(test_shell tests/test_shell.cpp)
target_compile_definitions(test_shell PRIVATE GL_GLEXT_PROTOTYPES)

# The real binary, end to end: the question, the window, the keys, the full-screen fallback.
add_test(NAME shell_end_to_end
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/shell_end_to_end.sh $<TARGET_FILE:tiva>
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(shell_end_to_end PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
tiva_real_time_test(shell_end_to_end)
