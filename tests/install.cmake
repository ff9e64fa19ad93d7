# Installing and packaging: the command lines of both programs, the installed demo run from
# another folder and from a moved prefix, and the Debian package's files and dependencies.

set(TIVA_CAPTURE_OR_NONE -)
if(TARGET tiva-capture)
    set(TIVA_CAPTURE_OR_NONE $<TARGET_FILE:tiva-capture>)
endif()

add_test(NAME command_line_table
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/command_line_table.sh $<TARGET_FILE:tiva>
                 ${TIVA_CAPTURE_OR_NONE} ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${TIVA_DATA_DIR})

# Installs the build (every target is built before the tests run) into a temporary prefix.
add_test(NAME install_end_to_end
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install_end_to_end.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND})

# Builds the .deb with cpack into a temporary folder (about 25 s) and reads it back.
add_test(NAME package_contents
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package_contents.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${CMAKE_CPACK_COMMAND})
tiva_real_time_test(command_line_table install_end_to_end)
# The package's files and dependencies are the same with or without the sanitizers.
set_tests_properties(package_contents PROPERTIES LABELS not_sanitized)
