# Cross-compiling the Windows programs with MinGW-w64 (the posix thread flavour, for
# std::thread) and running the tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine keeps its prefix in the build tree and opens no windows, menus or browsers: test
# discovery runs the tests too, so this holds for the build as well.
set(PRIMESEEK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The Wine prefix of the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
  env "WINEPREFIX=${PRIMESEEK_WINEPREFIX}" WINEDEBUG=-all
  "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d" wine)
