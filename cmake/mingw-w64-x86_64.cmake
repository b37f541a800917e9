# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SARUMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SARUMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SARUMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SARUMO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SARUMO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe stands alone: no libgcc, libstdc++ or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Tests run through Wine.
find_program(SARUMO_WINE wine)
if(SARUMO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SARUMO_WINE})
endif()

# A static Qt for MinGW, when one is named, is found like the target's own
# libraries; its moc, rcc and uic come from the build machine's Qt.
if(NOT "$ENV{QT_MINGW_PREFIX}" STREQUAL "")
  list(APPEND CMAKE_FIND_ROOT_PATH "$ENV{QT_MINGW_PREFIX}")
  set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The build machine's Qt CMake files")
endif()
