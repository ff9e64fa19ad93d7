# The browser build's decoders and FFT against the desktop's, on the demo's own data. Built
# when Debian's libstb-dev is there (./scripts/setup.sh test installs it).
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
if(STB_INCLUDE_DIR)
    tiva_test(test_web_decoders ${PROJECT_SOURCE_DIR}/tests/test_web_decoders.cpp
              ${PROJECT_SOURCE_DIR}/web/jpeg_stb.cpp ${PROJECT_SOURCE_DIR}/web/ogg_stb.cpp)
    target_include_directories(test_web_decoders SYSTEM PRIVATE ${STB_INCLUDE_DIR})
    add_dependencies(test_web_decoders data_pictures data_music)
    # The same decoders on the crafted-file corpus (made by sound_corpus_make, tests/sound.cmake)
    # and on damaged and oversized pictures, in every lane, the sanitizers' included.
    tiva_test(test_web_corpus ${PROJECT_SOURCE_DIR}/tests/test_web_corpus.cpp
              ${PROJECT_SOURCE_DIR}/web/jpeg_stb.cpp ${PROJECT_SOURCE_DIR}/web/ogg_stb.cpp)
    target_include_directories(test_web_corpus SYSTEM PRIVATE ${STB_INCLUDE_DIR})
    target_link_libraries(test_web_corpus PRIVATE tiva_test_ogg tiva_jpeg_write)
    target_compile_definitions(test_web_corpus PRIVATE TIVA_SOUND_CORPUS="${TIVA_SOUND_CORPUS}")
    set_tests_properties(test_web_corpus PROPERTIES FIXTURES_REQUIRED sound_corpus)
endif()
