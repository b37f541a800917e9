# sarumo_core_library(NAME DEPS ...): a core library made of every *.cpp in
# the calling folder. Core libraries never link Qt. A file named *_posix.cpp
# or *_win32.cpp is built only for its platform.
function(sarumo_core_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  if(srcs)
    add_library(${name} ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# sarumo_host_headers(TARGET NAME...): header-only libraries that Debian's
# packages put in /usr/include (NAME a header or a folder of headers). A
# native build finds them there; a cross build takes them alone, copied into
# its build tree, since the rest of /usr/include is the build machine's own.
function(sarumo_host_headers target)
  foreach(name ${ARGN})
    if(NOT EXISTS /usr/include/${name})
      message(FATAL_ERROR "/usr/include/${name} is missing: scripts/deps.sh installs it")
    endif()
  endforeach()
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/host-include)
  foreach(name ${ARGN})
    file(COPY /usr/include/${name} DESTINATION ${dir})
  endforeach()
  target_include_directories(${target} SYSTEM PRIVATE ${dir})
endfunction()
