#!/bin/sh
# Builds the Debian package the way Debian builds its own packages: the compiler and linker
# flags from dpkg-buildflags (-O2 -g, -fstack-protector-strong, -D_FORTIFY_SOURCE=2,
# -Wl,-z,relro, and with hardening=+all -z now and PIE), build type None so that CMake adds
# no optimisation flags of its own, no tests. The .deb lands in the build folder.
# usage: packaging/build-deb.sh [build folder, default build-deb]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build-deb}

export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
eval "$(dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS: the preprocessor flags (_FORTIFY_SOURCE) go with the compiler's.
# Passed on the command line rather than through the environment, which CMake reads only
# when a build folder is first configured.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=None -DTIVA_BUILD_TESTS=OFF \
    -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
cmake --build "$BUILD" -j"$(nproc 2>/dev/null || echo 2)"
cd "$BUILD" && cpack -G DEB
