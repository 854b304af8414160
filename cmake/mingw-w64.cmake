# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread and std::mutex need). Used for the Windows SDK of Qt (scripts/windows-sdk) and for
# the program (the preset "windows"). The SDK's folder comes in MAVO_WINSDK (a cache variable or
# the environment); Qt's host tools (moc, rcc, uic) are the build machine's own, in QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MAVO_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MAVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MAVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MAVO_MINGW_TRIPLE}-windres)

if(NOT MAVO_WINSDK AND DEFINED ENV{MAVO_WINSDK})
  set(MAVO_WINSDK "$ENV{MAVO_WINSDK}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${MAVO_MINGW_TRIPLE})
if(MAVO_WINSDK)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${MAVO_WINSDK}")
  list(APPEND CMAKE_PREFIX_PATH "${MAVO_WINSDK}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The values reach try_compile's projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MAVO_WINSDK)

if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Where Qt's host tools are")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake files")
endif()
