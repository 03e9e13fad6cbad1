# Cross build for 64-bit Arm Linux (aarch64) with Debian's cross compiler and the arm64
# development packages installed beside the host's own (multiarch; `scripts/setup --arm64`
# installs them). The arm64 libraries live in /usr/lib/aarch64-linux-gnu, their headers
# in /usr/include, so the root to search is the host's root with aarch64 as the library
# architecture. Programs the build makes run on this machine under the user-mode
# emulator: CTest and test discovery start them through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and CMake packages only from the arm64 tree; programs (pkg-config,
# Python) are the host's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the arm64 .pc files and the architecture-independent ones, never
# the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The multiarch root holds the arm64 dynamic loader and libraries the programs load.
find_program(SEMILLA_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SEMILLA_QEMU_AARCH64} -L /)
