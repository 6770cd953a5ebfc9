# The program's units: every .cpp of its folders except the entry point. The
# default build and the fuzz build (a configuration of its own) compile the
# same list. A unit named *_posix.cpp or *_win32.cpp is the body of one
# system only (platform/System_*.cpp): the target's is kept. *_web.cpp is the
# WebAssembly build's body (Emscripten, a POSIX system otherwise),
# *_native.cpp every other's.
function(morun_core_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/app/*.cpp
    ${root}/capture/*.cpp
    ${root}/platform/*.cpp
    ${root}/timeline/*.cpp
    ${root}/audio/*.cpp
    ${root}/render/*.cpp
    ${root}/effects/*.cpp
    ${root}/gfx/*.cpp
    ${root}/scenes/*.cpp)
  list(REMOVE_ITEM sources ${root}/app/main.cpp)
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "_native\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_web\\.cpp$")
  endif()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
