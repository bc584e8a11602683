# Warnings are errors on the project's own code; third-party headers come in as system includes.
function(morvelant_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Werror)
endfunction()

# One GoogleTest executable per module; every test can find the shared data folder.
function(morvelant_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  morvelant_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    MORVELANT_SHARED_DIR="${MORVELANT_SHARED_DIR}"
    MORVELANT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MORVELANT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Discovery at test time: running a just-linked binary during a parallel build can hit ETXTBSY.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
endfunction()

# Embeds a file's bytes into a generated C++ source appended to OUT_VAR; see EmbedFile.cmake.
function(morvelant_embed_file input symbol out_var)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
  set(${out_var} ${${out_var}} "${output}" PARENT_SCOPE)
endfunction()
