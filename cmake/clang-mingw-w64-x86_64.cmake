# Cross-compiling for 64-bit Windows with Debian's clang, against the same
# MinGW-w64 headers, import libraries and C++ library (GCC's libstdc++, posix
# thread model) as the GCC build, linked with lld.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZIBBER_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${ZIBBER_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZIBBER_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${ZIBBER_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZIBBER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian keeps GCC's target files under a versioned folder whose name ("12-posix")
# clang does not take for a GCC version, so it finds neither the C++ headers
# nor libstdc++ and libgcc by itself: name the newest posix one.
file(GLOB ZIBBER_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${ZIBBER_MINGW_TRIPLE}/*-posix)
list(SORT ZIBBER_MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET ZIBBER_MINGW_GCC_DIRS 0 ZIBBER_MINGW_GCC_DIR)
if(NOT IS_DIRECTORY "${ZIBBER_MINGW_GCC_DIR}/include/c++")
  message(FATAL_ERROR "no MinGW-w64 GCC (posix) with C++ headers under /usr/lib/gcc/${ZIBBER_MINGW_TRIPLE}")
endif()
set(ZIBBER_MINGW_CXX_INCLUDE ${ZIBBER_MINGW_GCC_DIR}/include/c++)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${ZIBBER_MINGW_CXX_INCLUDE} ${ZIBBER_MINGW_CXX_INCLUDE}/${ZIBBER_MINGW_TRIPLE} ${ZIBBER_MINGW_CXX_INCLUDE}/backward)
# libstdc++ of the posix model needs the threads library, which clang's
# driver does not name. lld, unlike the target's ld, takes it from anywhere on
# the line, also before libstdc++.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${ZIBBER_MINGW_GCC_DIR} -lpthread")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
