# The README and docs/ pages: their links resolve, and the options they list are the ones
# --help and the manual page list.
set(docs_capture -)
if(TARGET tiva-capture)
    set(docs_capture $<TARGET_FILE:tiva-capture>)
endif()
add_test(NAME test_docs
         COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/check_docs.py ${PROJECT_SOURCE_DIR}
                 $<TARGET_FILE:tiva> ${docs_capture})
# Text and --help only: nothing the sanitizers could add to.
set_tests_properties(test_docs PROPERTIES LABELS not_sanitized)
