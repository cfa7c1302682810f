# Shared helpers for the project's targets.

# Warnings for our own code (JUCE's sources are compiled without them).
function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A static library made of every .cpp in the given folders (not recursive).
# A placeholder source keeps the library valid while a folder is still empty.
#   velmora_glob_library(name DIRS a b [EXCLUDE regex] [LINK libs...])
function(velmora_glob_library name)
  cmake_parse_arguments(A "" "EXCLUDE" "DIRS;LINK" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  set(placeholder ${CMAKE_BINARY_DIR}/placeholder/${name}.cpp)
  if(NOT EXISTS ${placeholder})
    file(WRITE ${placeholder} "// keeps the library valid while its folder is empty\n")
  endif()
  add_library(${name} STATIC ${srcs} ${placeholder})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/products/qel)
  if(A_LINK)
    target_link_libraries(${name} PUBLIC ${A_LINK})
  endif()
  velmora_warnings(${name})
  # No errno from the math functions: sqrt and friends compile to single
  # instructions in the audio loops. Nothing of ours reads errno after them.
  target_compile_options(${name} PRIVATE -fno-math-errno)
endfunction()

# The JUCE libraries hand their module headers to every target that links them
# as precompiled headers (cmake/juce). A precompiled header costs about as much
# as one compile, so targets of fewer than three sources go without.
function(velmora_limit_precompiled_headers dir)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH srcs n)
    if(n LESS 3)
      set_target_properties(${t} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(d ${subdirs})
    velmora_limit_precompiled_headers(${d})
  endforeach()
endfunction()
