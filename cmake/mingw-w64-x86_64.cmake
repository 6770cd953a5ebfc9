# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DMORUN_WIN_PREFIX=<folder holding the Windows builds of the libraries>
# scripts/build-windows.sh builds those libraries and passes the prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORUN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORUN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORUN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORUN_MINGW_TRIPLET}-windres)

# The prefix of the cross-built libraries travels to try_compile projects too.
if(NOT MORUN_WIN_PREFIX AND DEFINED ENV{MORUN_WIN_PREFIX})
  set(MORUN_WIN_PREFIX "$ENV{MORUN_WIN_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORUN_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MORUN_MINGW_TRIPLET})
if(MORUN_WIN_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MORUN_WIN_PREFIX})
  # pkg-config (libmpg123, tinyxml2) must see only the Windows libraries.
  set(ENV{PKG_CONFIG_LIBDIR} "${MORUN_WIN_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
