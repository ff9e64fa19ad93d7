# The GL 1.1 layer on OpenGL ES 2.0, for any build that wants it (the native one here, a
# browser build with Emscripten): its sources, the header to force-include into the
# program's sources, and the ES 2.0 library. The layer's own sources are not force-included.
#   TIVA_GL11_SOURCES         the GL 1.1 and GLU calls (ES 2.0 only; no window code)
#   TIVA_GL11_WINDOW_SOURCES  the GLUT calls on SDL2, for a native build (empty otherwise)
#   TIVA_GL11_HEADER          the contract header
#   TIVA_GL11_COMPILE_OPTIONS -include of the header and its one switch
#   TIVA_GL11_ES2_LIBRARY     libGLESv2 natively; empty under Emscripten, which has it built in
set(TIVA_GL11_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TIVA_GL11_HEADER ${TIVA_GL11_DIR}/gl11.h)
set(TIVA_GL11_SOURCES
    ${TIVA_GL11_DIR}/state.cpp
    ${TIVA_GL11_DIR}/matrices.cpp
    ${TIVA_GL11_DIR}/draw_es2.cpp)
set(TIVA_GL11_COMPILE_OPTIONS "SHELL:-include ${TIVA_GL11_HEADER}")
if(EMSCRIPTEN)
    set(TIVA_GL11_WINDOW_SOURCES "")
    set(TIVA_GL11_ES2_LIBRARY "")
else()
    set(TIVA_GL11_WINDOW_SOURCES ${TIVA_GL11_DIR}/glut_sdl.cpp)
    find_library(TIVA_GL11_ES2_LIBRARY GLESv2 REQUIRED)
endif()
