# The browser build (emcmake cmake ...; ./web.sh drives it): the demo compiled to
# WebAssembly with Debian's emscripten, written with its page into TIVA_WEB_OUT as a static
# folder: index.html, tiva.js, tiva.wasm and tiva.data (the pictures and the music), and the
# music's decoder, run in a Web Worker: decode_worker.js, tiva_decode.js, tiva_decode.wasm.
# Facts of emscripten 3.1.6 this relies on (measured here):
# - NODE_PATH=/usr/share/nodejs, or -O1 and up fail with "Cannot find module 'acorn'";
# - its .html output crashes while minifying at -O1 and up: the page is our own index.html;
# - the ports (-sUSE_SDL=2, -sUSE_VORBIS=1) download at build time: none is used. The
#   decoders and the FFT are the desktop's libraries (libjpeg-turbo, libogg, libvorbis,
#   kissfft), built from Debian's sources by scripts/deps.sh web into TIVA_WEB_DEPS;
# - its GLUT has no game mode and no glutMainLoopEvent: the page answers the display
#   question, and glutMainLoop runs the frames from requestAnimationFrame.

set(TIVA_WEB_DATA "${PROJECT_SOURCE_DIR}/build/data" CACHE PATH
    "data/ made by a native build (make_pictures, make_music)")
set(TIVA_WEB_OUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "the static folder written")
set(TIVA_WEB_DEPS "$ENV{HOME}/.cache/tiva-web/prefix" CACHE PATH
    "the prefix scripts/deps.sh web built the libraries into")
foreach(library vorbisfile vorbis ogg jpeg kissfft-float)
    if(NOT EXISTS ${TIVA_WEB_DEPS}/lib/lib${library}.a)
        message(FATAL_ERROR "${TIVA_WEB_DEPS}/lib/lib${library}.a is missing: "
                            "run scripts/deps.sh web (./web.sh does)")
    endif()
endforeach()
# the decoders and the FFT, in the order they are linked
set(TIVA_WEB_LIBRARIES ${TIVA_WEB_DEPS}/lib/libvorbisfile.a ${TIVA_WEB_DEPS}/lib/libvorbis.a
    ${TIVA_WEB_DEPS}/lib/libogg.a ${TIVA_WEB_DEPS}/lib/libjpeg.a
    ${TIVA_WEB_DEPS}/lib/libkissfft-float.a)
set(TIVA_WEB_INCLUDES ${TIVA_WEB_DEPS}/include ${TIVA_WEB_DEPS}/include/kissfft)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/shell/*.cpp
    ${PROJECT_SOURCE_DIR}/sound/*.cpp
    ${PROJECT_SOURCE_DIR}/assets/*.cpp
    ${PROJECT_SOURCE_DIR}/render/*.cpp
    ${PROJECT_SOURCE_DIR}/scenes/*.cpp
    ${PROJECT_SOURCE_DIR}/web/*.cpp)
# The desktop's platform code: SDL2 audio and message box, the child processes that contain
# a crashing decoder or audio driver (the page's is a Web Worker running the decoder
# module below), the offline replay; and that decoder module's own entry points.
list(REMOVE_ITEM WEB_SOURCES
    ${PROJECT_SOURCE_DIR}/sound/fsound_live.cpp
    ${PROJECT_SOURCE_DIR}/sound/fsound_sdl.cpp
    ${PROJECT_SOURCE_DIR}/sound/fsound_pulse.cpp
    ${PROJECT_SOURCE_DIR}/sound/fsound_wasapi.cpp
    ${PROJECT_SOURCE_DIR}/sound/live_outputs_pulse.cpp
    ${PROJECT_SOURCE_DIR}/sound/live_outputs_sdl.cpp
    ${PROJECT_SOURCE_DIR}/sound/live_outputs_windows.cpp
    ${PROJECT_SOURCE_DIR}/sound/child_process.cpp
    ${PROJECT_SOURCE_DIR}/sound/spectrum_child.cpp
    ${PROJECT_SOURCE_DIR}/sound/offline_music.cpp
    ${PROJECT_SOURCE_DIR}/shell/question_box.cpp
    ${PROJECT_SOURCE_DIR}/web/decode_worker.cpp)

add_executable(tiva ${WEB_SOURCES})
target_include_directories(tiva PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/web/include)
target_include_directories(tiva SYSTEM PRIVATE ${TIVA_WEB_INCLUDES})
target_link_libraries(tiva PRIVATE ${TIVA_WEB_LIBRARIES})
target_compile_definitions(tiva PRIVATE TIVA_VERSION="${PROJECT_VERSION}" TIVA_WEB
    TIVA_BIN_TO_DATA="..")

# The GL 1.1 calls: our layer on WebGL (render/gl11/) when it is there, else emscripten's
# legacy GL emulation, which lacks display lists and attribute stacks: a preview only.
option(TIVA_GL_LAYER "Draw through the GL 1.1 layer on OpenGL ES 2.0" ON)
if(TIVA_GL_LAYER AND EXISTS ${PROJECT_SOURCE_DIR}/render/gl11/gl11.cmake)
    include(${PROJECT_SOURCE_DIR}/render/gl11/gl11.cmake)
    # the layer's own sources call ES 2.0 and are not given its header
    add_library(tiva_gl11 STATIC ${TIVA_GL11_SOURCES})
    target_include_directories(tiva_gl11 PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tiva PRIVATE tiva_gl11)
    target_compile_options(tiva PRIVATE ${TIVA_GL11_COMPILE_OPTIONS})
    target_link_options(tiva PRIVATE -sMAX_WEBGL_VERSION=1)
else()
    message(WARNING "no GL layer (render/gl11): emscripten's legacy GL emulation, "
                    "which cannot draw the demo (no display lists)")
    target_link_options(tiva PRIVATE -sLEGACY_GL_EMULATION=1 -sERROR_ON_UNDEFINED_SYMBOLS=0)
endif()

set_target_properties(tiva PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TIVA_WEB_OUT})
target_link_options(tiva PRIVATE
    -lglut -lGL
    -sENVIRONMENT=web
    -sMODULARIZE=1 -sEXPORT_NAME=createTiva   # one fresh instance per play
    -sINVOKE_RUN=0                            # main runs on the click, with the page's argv
    -sEXIT_RUNTIME=1                          # exit() runs the atexit handlers (the music stops)
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']"
    "-sEXPORTED_FUNCTIONS=['_main','_tiva_web_key','_tiva_web_frame_ms','_tiva_web_music_ms','_tiva_web_music_buffer','_tiva_web_music_decoded']"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728  # the music decoded: about 55 MB
    --preload-file ${TIVA_WEB_DATA}@/data)

# The page and the worker's script, copied whenever they change
add_custom_command(OUTPUT ${TIVA_WEB_OUT}/index.html ${TIVA_WEB_OUT}/decode_worker.js
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html ${TIVA_WEB_OUT}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/decode_worker.js
            ${TIVA_WEB_OUT}/decode_worker.js
    DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/decode_worker.js
    VERBATIM)
add_custom_target(tiva_page ALL DEPENDS ${TIVA_WEB_OUT}/index.html ${TIVA_WEB_OUT}/decode_worker.js)

# The music's decoder, on its own for the page's Web Worker: the desktop's whole-file
# decoding and the layer's scale measure, on libvorbis and kissfft.
add_executable(tiva_decode ${PROJECT_SOURCE_DIR}/web/decode_worker.cpp
    ${PROJECT_SOURCE_DIR}/sound/ogg_memory.cpp ${PROJECT_SOURCE_DIR}/sound/data_file.cpp
    ${PROJECT_SOURCE_DIR}/sound/spectrum.cpp)
target_include_directories(tiva_decode PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(tiva_decode SYSTEM PRIVATE ${TIVA_WEB_INCLUDES})
target_link_libraries(tiva_decode PRIVATE ${TIVA_WEB_LIBRARIES})
set_target_properties(tiva_decode PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TIVA_WEB_OUT})
target_link_options(tiva_decode PRIVATE
    -sENVIRONMENT=worker
    -sMODULARIZE=1 -sEXPORT_NAME=createTivaDecode
    "-sEXPORTED_FUNCTIONS=['_malloc','_free','_tiva_decode_music','_tiva_decoded_samples','_tiva_decoded_sample_count','_tiva_decoded_channels','_tiva_decoded_rate','_tiva_decoded_gains']"
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648)
add_dependencies(tiva tiva_decode tiva_page)
