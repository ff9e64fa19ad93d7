# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix:
# the posix thread model, which std::thread and SDL's threads need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TIVA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIVA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIVA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TIVA_MINGW}-windres)
set(CMAKE_AR ${TIVA_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TIVA_MINGW}-ranlib CACHE FILEPATH "")
# Libraries and headers from the MinGW sysroot and the dependency prefix only (given as
# CMAKE_PREFIX_PATH), never the host's /usr; programs (pkg-config, tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TIVA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A prefix given on the command line counts as a root too.
if(CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
