# The WebAssembly program, built with Emscripten (scripts/build-web.sh):
#   emcmake cmake -S . -B build-web -DMORUN_WEB_PREFIX=<the web builds of the libraries>
# morun.js and morun.wasm, the page and the production beside them. The same
# units as every other build; the GL calls go through Emscripten's
# fixed-function emulation and the program's own layer for what it lacks
# (platform/GlCompat_web.h). No threads: the build needs no shared memory.
set(MORUN_WEB_PREFIX "" CACHE PATH "Folder holding the web builds of SDL2, libmpg123, tinyxml2, libpng and zlib")
if(NOT MORUN_WEB_PREFIX)
  message(FATAL_ERROR "MORUN_WEB_PREFIX is not set (scripts/build-web.sh builds the libraries and passes it)")
endif()

set(MORUN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter)
include(${CMAKE_SOURCE_DIR}/cmake/CoreSources.cmake)
morun_core_sources(MORUN_CORE_SOURCES ${CMAKE_SOURCE_DIR})

add_library(morun_core STATIC ${MORUN_CORE_SOURCES})
# This SDL2's headers first: Emscripten's own <SDL.h> is SDL 1.2's.
target_include_directories(morun_core BEFORE PUBLIC ${MORUN_WEB_PREFIX}/include/SDL2)
target_include_directories(morun_core PUBLIC ${CMAKE_SOURCE_DIR} ${MORUN_WEB_PREFIX}/include)
target_compile_options(morun_core PRIVATE ${MORUN_WARNINGS} -ffp-contract=off)
target_compile_definitions(morun_core PUBLIC MORUN_VERSION="${PROJECT_VERSION}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/Platform.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS MORUN_SOURCE_DATA_DIR="/data")

add_executable(morun ${CMAKE_SOURCE_DIR}/web/main.cpp)
# EM_ASM blocks name their arguments $0, $1, ...
target_compile_options(morun PRIVATE ${MORUN_WARNINGS} -Wno-dollar-in-identifier-extension)
target_link_libraries(morun PRIVATE morun_core
  ${MORUN_WEB_PREFIX}/lib/libSDL2.a ${MORUN_WEB_PREFIX}/lib/libmpg123.a ${MORUN_WEB_PREFIX}/lib/libtinyxml2.a
  ${MORUN_WEB_PREFIX}/lib/libpng.a ${MORUN_WEB_PREFIX}/lib/libz.a)
# The page runs main itself once the production is in /data; SDL 2.26's audio
# expects two library functions this Emscripten does not include by itself
# (named in a file: a '$' on the command line does not survive make).
file(WRITE ${CMAKE_BINARY_DIR}/library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(morun PRIVATE
  -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"ccall\",\"FS\",\"UTF8ToString\"]"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-functions.json)
set_target_properties(morun PROPERTIES SUFFIX ".js")
