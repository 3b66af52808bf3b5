# Warnings and sanitizers for every target of the project.
set(CORVANTA_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(CORVANTA_WERROR)
  list(APPEND CORVANTA_WARNINGS -Werror)
endif()
# Asio's thread pool uses std::atomic_thread_fence, which g++ warns about under ThreadSanitizer.
if(CORVANTA_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVANTA_WARNINGS -Wno-tsan)
endif()

if(CORVANTA_SANITIZE)
  string(REPLACE ";" "," _sanitizers "${CORVANTA_SANITIZE}")
  add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_sanitizers})
endif()

# corvanta_component(<name> DIRS <dir>... [DEPENDS <target>...])
# A static library made of every .cpp below the given folders of corvanta/; the folders are a
# layer or a component. The shared library links all components whole.
set_property(GLOBAL PROPERTY CORVANTA_COMPONENTS "")
set_property(GLOBAL PROPERTY CORVANTA_OUTSIDE_DEPENDENCIES "")
function(corvanta_component name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
                                              "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cc")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${placeholder}" "// ${name} has no sources yet\n")
    set(sources "${placeholder}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>")
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS})
  # Only what is marked CVSDK_EXPORT leaves the shared library.
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY CORVANTA_COMPONENTS ${name})
  # Outside dependencies (not other components) are what a user of the static core links too.
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(NOT dependency MATCHES "^cv_")
      set_property(GLOBAL APPEND PROPERTY CORVANTA_OUTSIDE_DEPENDENCIES ${dependency})
    endif()
  endforeach()
endfunction()
