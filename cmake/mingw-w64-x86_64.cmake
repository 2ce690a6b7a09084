# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers.
# The "posix" variants are used because the utility relies on std::thread and
# std::mutex, which the "win32" thread model of these compilers lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PPU_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PPU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PPU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PPU_MINGW_TRIPLE}-windres)

# Look for libraries and headers only in the MinGW sysroot and in the
# prefixes the caller names (the cross-built Qt); programs (moc, rcc, uic,
# perl) come from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PPU_MINGW_TRIPLE})
# The prefixes named are roots of their own, so that CMake searches them as they are
# instead of below the sysroot.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build machine's pkg-config would offer Linux libraries: point it at the
# sysroot instead.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${PPU_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs are run with Wine when CMake or CTest needs to run them.
find_program(PPU_WINE_PROGRAM NAMES wine64 wine PATHS /usr/lib/wine)
if(PPU_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PPU_WINE_PROGRAM})
endif()
