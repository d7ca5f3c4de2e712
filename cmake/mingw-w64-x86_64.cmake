# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, the
# variant with POSIX threads (std::thread, std::mutex). Without Qt the
# programs are linked statically so that they need no DLL beside them, under
# Wine or on a Windows machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELOR_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Qt programs instead use the compiler's runtime DLLs, as Qt's own DLLs
# do: one C++ runtime in the process.
set(ZELOR_QT_WINDOWS "$ENV{ZELOR_QT_WINDOWS}" CACHE PATH "Qt for Windows (scripts/build-qt-windows.sh)")
if(ZELOR_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZELOR_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${ZELOR_QT_WINDOWS})
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()
