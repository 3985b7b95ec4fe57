# Cross-building korvelin.exe on Debian with its MinGW-w64 compiler (the POSIX-threads flavour,
# for std::thread). The libraries come from the prefix that scripts/windows-deps.sh builds,
# named by KORVELIN_WINDOWS_PREFIX (a cache variable or the environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KORVELIN_WINDOWS_PREFIX)
  set(KORVELIN_WINDOWS_PREFIX "$ENV{KORVELIN_WINDOWS_PREFIX}")
endif()
if(NOT KORVELIN_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set KORVELIN_WINDOWS_PREFIX to the prefix printed by scripts/windows-deps.sh")
endif()
set(KORVELIN_WINDOWS_PREFIX "${KORVELIN_WINDOWS_PREFIX}" CACHE PATH "Windows libraries")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${KORVELIN_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(wxWidgets_CONFIG_EXECUTABLE "${KORVELIN_WINDOWS_PREFIX}/bin/wx-config")
set(wxWidgets_CONFIG_OPTIONS --static=yes)
# None of the build machine's pkg-config files describe Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${KORVELIN_WINDOWS_PREFIX}/lib/pkgconfig")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
