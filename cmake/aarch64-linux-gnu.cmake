# Cross build for 64-bit ARM Linux on another Linux machine, with Debian's cross compiler
# (g++-aarch64-linux-gnu). The programs and tests run under user-mode QEMU, which finds
# the target's C and C++ libraries below the cross compiler's prefix:
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DORVANTA_GUI=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ORVANTA_CROSS_PREFIX /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)

# Libraries and headers of the target only; programs (python3, the emulator) of the build
# machine.
set(CMAKE_FIND_ROOT_PATH ${ORVANTA_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# How CTest and GoogleTest's test discovery start the target's programs. QEMU_CPU in
# the environment picks the processor model (qemu's default here is "max").
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${ORVANTA_CROSS_PREFIX})
