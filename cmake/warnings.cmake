# Our own targets build with warnings as errors; third-party headers come in as SYSTEM includes.
function(korrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

# A library of one source folder: every .cpp directly in the folder, warnings as errors.
function(korrin_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  korrin_warnings(${name})
endfunction()
