# Cross-building for Debian arm64 with Debian's cross compilers (crossbuild-essential-arm64),
# against the arm64 libraries that dpkg installs beside the machine's own (Multi-Arch), as
# scripts/test-arm64.sh's build system has them. The test programs run under qemu-user, which
# the scripts register with the kernel for their run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(wxWidgets_CONFIG_EXECUTABLE /usr/lib/aarch64-linux-gnu/wx/config/gtk3-unicode-3.2)
# Only the arm64 libraries' pkg-config files, and those of no architecture.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Debian's flags for arm64 (dpkg-buildflags adds branch protection there), and the package's
# architecture, which cpack would otherwise take from this machine.
set(ENV{DEB_HOST_ARCH} arm64)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64 CACHE STRING "The Debian architecture of the package")
