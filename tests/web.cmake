# The page's music decoder (web/decode_worker.cpp, a Web Worker's module there), built
# natively: the crafted-file corpus (made by sound_corpus_make, tests/sound.cmake) and the
# demo's music, in every lane, the sanitizers' included.
tiva_test(test_web_decoders ${PROJECT_SOURCE_DIR}/tests/test_web_decoders.cpp
          ${PROJECT_SOURCE_DIR}/web/decode_worker.cpp)
add_dependencies(test_web_decoders data_music)
target_compile_definitions(test_web_decoders PRIVATE TIVA_SOUND_CORPUS="${TIVA_SOUND_CORPUS}"
                           TIVA_DEMO_MUSIC="${TIVA_DATA_DIR}/wobunmix.ogg")
set_tests_properties(test_web_decoders PROPERTIES FIXTURES_REQUIRED sound_corpus)
