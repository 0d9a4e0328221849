# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need). Serves the Qt, curl and project builds of package-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOVA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOVA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVA_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and the cross-built prefixes (Qt, libcurl,
# GoogleTest) named in KOVA_WINDOWS_PREFIXES; programs (moc, rcc, uic) from the build machine.
set(KOVA_WINDOWS_PREFIXES "" CACHE STRING "Cross-built prefixes searched besides the MinGW sysroot")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVA_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${KOVA_MINGW_TRIPLE} ${KOVA_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
