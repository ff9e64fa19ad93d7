# The browser build's decoders and FFT against the desktop's, on the demo's own data. Built
# when Debian's libstb-dev is there (./scripts/setup.sh test installs it).
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
if(STB_INCLUDE_DIR)
    tiva_test(test_web_decoders ${PROJECT_SOURCE_DIR}/tests/test_web_decoders.cpp
              ${PROJECT_SOURCE_DIR}/web/jpeg_stb.cpp ${PROJECT_SOURCE_DIR}/web/ogg_stb.cpp)
    target_include_directories(test_web_decoders SYSTEM PRIVATE ${STB_INCLUDE_DIR})
    add_dependencies(test_web_decoders data_pictures data_music)
endif()
