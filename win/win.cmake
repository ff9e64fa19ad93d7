# The Windows build (./win.sh drives it): tiva.exe for x86-64 Windows, cross-compiled with
# MinGW-w64 through win/toolchain-mingw64.cmake, linked statically against the libraries
# win/deps.sh builds from Debian's sources (CMAKE_PREFIX_PATH), so that it needs no DLL
# beyond Windows' own. A windowed program (no console window opens with it) with its own
# icon, version record and manifest (win/tiva.rc.in, win/tiva.manifest.in).
# What differs from the other builds, each in a file of its own under win/:
#   the "Fullscreen?" question on MessageBoxA (win/question_box.cpp);
#   where the demo's lines go without a console, and the fatal one's message box
#   (win/message_lines.cpp);
#   the window at the screen's scale (win/display_scale.cpp);
#   no child processes, the work is done in the process (win/child_process.cpp);
#   the program's folder and backslashed paths (win/host_folders.cpp);
#   the POSIX file names of the Microsoft C runtime (win/posix_on_windows.h, force-included).

set(TIVA_WIN_DATA "${PROJECT_SOURCE_DIR}/build/data" CACHE PATH
    "data/ made by a native build (make_pictures, make_music)")

find_package(OpenGL REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_path(TIVA_GLUT_INCLUDE GL/freeglut.h REQUIRED)
find_library(TIVA_GLUT_LIBRARY NAMES freeglut_static freeglut REQUIRED)
find_path(TIVA_JPEG_INCLUDE jpeglib.h REQUIRED)
find_library(TIVA_JPEG_LIBRARY NAMES jpeg REQUIRED)
find_path(TIVA_KISSFFT_INCLUDE kiss_fftr.h PATH_SUFFIXES kissfft REQUIRED)
find_library(TIVA_KISSFFT_LIBRARY NAMES kissfft-float REQUIRED)
find_path(TIVA_VORBIS_INCLUDE vorbis/vorbisfile.h REQUIRED)
find_library(TIVA_VORBISFILE_LIBRARY NAMES vorbisfile REQUIRED)
find_library(TIVA_VORBIS_LIBRARY NAMES vorbis REQUIRED)
find_library(TIVA_OGG_LIBRARY NAMES ogg REQUIRED)

add_library(tiva_win_platform INTERFACE)
target_include_directories(tiva_win_platform INTERFACE ${PROJECT_SOURCE_DIR})
target_include_directories(tiva_win_platform SYSTEM INTERFACE ${TIVA_GLUT_INCLUDE}
    ${TIVA_JPEG_INCLUDE} ${TIVA_KISSFFT_INCLUDE} ${TIVA_VORBIS_INCLUDE})
target_compile_definitions(tiva_win_platform INTERFACE TIVA_VERSION="${PROJECT_VERSION}"
    TIVA_BIN_TO_DATA="." FREEGLUT_STATIC NOMINMAX WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES
    kiss_fft_scalar=float)
target_compile_options(tiva_win_platform INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/win/posix_on_windows.h>")
# -static: libstdc++, libgcc and winpthread inside the program, not as DLLs beside it.
target_link_options(tiva_win_platform INTERFACE -static)
target_link_libraries(tiva_win_platform INTERFACE
    ${TIVA_GLUT_LIBRARY} OpenGL::GLU OpenGL::GL gdi32 winmm
    ${TIVA_JPEG_LIBRARY} ${TIVA_VORBISFILE_LIBRARY} ${TIVA_VORBIS_LIBRARY} ${TIVA_OGG_LIBRARY}
    ${TIVA_KISSFFT_LIBRARY} SDL2::SDL2-static ole32)

file(GLOB WIN_CORE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/shell/*.cpp
    ${PROJECT_SOURCE_DIR}/sound/*.cpp
    ${PROJECT_SOURCE_DIR}/assets/*.cpp
    ${PROJECT_SOURCE_DIR}/render/*.cpp
    ${PROJECT_SOURCE_DIR}/scenes/*.cpp)
list(REMOVE_ITEM WIN_CORE_SOURCES
    ${PROJECT_SOURCE_DIR}/shell/main.cpp
    ${PROJECT_SOURCE_DIR}/shell/question_box.cpp      # win/question_box.cpp
    ${PROJECT_SOURCE_DIR}/shell/message_lines.cpp     # win/message_lines.cpp, tiva.exe's only
    ${PROJECT_SOURCE_DIR}/shell/display_scale.cpp     # win/display_scale.cpp
    ${PROJECT_SOURCE_DIR}/sound/child_process.cpp     # win/child_process.cpp
    ${PROJECT_SOURCE_DIR}/assets/host_folders.cpp     # win/host_folders.cpp
    ${PROJECT_SOURCE_DIR}/sound/fsound_web.cpp       # the browser's sound layer
    ${PROJECT_SOURCE_DIR}/sound/fsound_pulse.cpp     # the sound server's output: Linux only
    ${PROJECT_SOURCE_DIR}/sound/live_outputs_pulse.cpp
    ${PROJECT_SOURCE_DIR}/sound/live_outputs_sdl.cpp) # live_outputs_windows.cpp: WASAPI, then SDL
add_library(tiva_core STATIC ${WIN_CORE_SOURCES}
    ${PROJECT_SOURCE_DIR}/win/question_box.cpp
    ${PROJECT_SOURCE_DIR}/win/display_scale.cpp
    ${PROJECT_SOURCE_DIR}/win/child_process.cpp
    ${PROJECT_SOURCE_DIR}/win/host_folders.cpp)
target_link_libraries(tiva_core PUBLIC tiva_win_platform)

# The icon, drawn from the demo's face picture by tools/make_icon.sh (ImageMagick), and the
# resources compiled by MinGW's windres: the icon, the version record (the version is the
# project's, above) and the manifest.
find_program(TIVA_CONVERT convert REQUIRED)
set(TIVA_ICON ${CMAKE_BINARY_DIR}/tiva.ico)
add_custom_command(OUTPUT ${TIVA_ICON}
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/make_icon.sh ${TIVA_WIN_DATA}/face1.jpg ${TIVA_ICON}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_icon.sh ${TIVA_WIN_DATA}/face1.jpg
    COMMENT "Drawing tiva.ico from data/face1.jpg" VERBATIM)
set(TIVA_MANIFEST ${CMAKE_BINARY_DIR}/tiva.manifest)
# the copyright line and the licence's name as LICENSE gives them ("MIT License")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TIVA_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TIVA_LICENCE LIMIT_COUNT 1)
configure_file(${PROJECT_SOURCE_DIR}/win/tiva.manifest.in ${TIVA_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/win/tiva.rc.in ${CMAKE_BINARY_DIR}/tiva.rc @ONLY)
set(TIVA_RESOURCES ${CMAKE_BINARY_DIR}/tiva_resources.o)
add_custom_command(OUTPUT ${TIVA_RESOURCES}
    COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff
            -i ${CMAKE_BINARY_DIR}/tiva.rc -o ${TIVA_RESOURCES}
    DEPENDS ${CMAKE_BINARY_DIR}/tiva.rc ${TIVA_ICON} ${TIVA_MANIFEST}
    COMMENT "Compiling tiva.exe's resources" VERBATIM)

# WIN32: the windowed subsystem. --wrap=exit: win/message_lines.cpp sees every exit.
add_executable(tiva WIN32 ${PROJECT_SOURCE_DIR}/shell/main.cpp
    ${PROJECT_SOURCE_DIR}/win/message_lines.cpp ${TIVA_RESOURCES})
target_link_libraries(tiva PRIVATE tiva_core)
target_link_options(tiva PRIVATE -Wl,--wrap=exit)

# The demo drawn offline at chosen music times and the tests' GL window, for the two programs
# below, which the tests and the benchmark run under Wine. Neither is in the zip.
add_library(tiva_offline_frames STATIC
    ${PROJECT_SOURCE_DIR}/capture/offline_clock.cpp
    ${PROJECT_SOURCE_DIR}/capture/offline_frames.cpp
    ${PROJECT_SOURCE_DIR}/win/scaffold.cpp)
target_include_directories(tiva_offline_frames PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(tiva_offline_frames PUBLIC tiva_core)

# tiva-capture.exe, as on the desktop but without ffmpeg (PNG and Y4M only): the tests
# compare its stills with the desktop build's.
find_package(PNG)
if(PNG_FOUND)
    add_executable(tiva-capture
        ${PROJECT_SOURCE_DIR}/capture/capture_main.cpp
        ${PROJECT_SOURCE_DIR}/capture/options.cpp
        ${PROJECT_SOURCE_DIR}/capture/writers.cpp
        ${PROJECT_SOURCE_DIR}/win/ffmpeg_pipe.cpp)
    target_link_libraries(tiva-capture PRIVATE tiva_offline_frames PNG::PNG)
endif()

# bench_frames.exe: the desktop's frame-rate benchmark, run by bench/bench_windows.sh beside
# the desktop's own on the same X server and Mesa.
add_executable(bench_frames ${PROJECT_SOURCE_DIR}/bench/bench_frames.cpp)
target_link_libraries(bench_frames PRIVATE tiva_offline_frames)
