# The program's units: every .cpp of its folders except the entry point. The
# default build and the fuzz build (a configuration of its own) compile the
# same list.
function(morun_core_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/app/*.cpp
    ${root}/platform/*.cpp
    ${root}/timeline/*.cpp
    ${root}/audio/*.cpp
    ${root}/effects/*.cpp
    ${root}/gfx/*.cpp
    ${root}/scenes/*.cpp)
  list(REMOVE_ITEM sources ${root}/app/main.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
