# orvanta_embed(<target> <symbol> <file> [BROTLI])
# Compiles <file> into <target> as `std::span<const unsigned char> orvanta::embedded::<symbol>()`.
# With BROTLI the bytes are brotli-compressed first (quality 11) and decompressed when served.
# The generated source is made at configure time; editing <file> re-runs the configure step.
find_program(BROTLI_EXECUTABLE brotli REQUIRED)

function(orvanta_embed target symbol file)
  cmake_parse_arguments(EMBED "BROTLI" "" "" ${ARGN})
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  file(MAKE_DIRECTORY ${gen_dir})
  set(input ${file})
  if(EMBED_BROTLI)
    set(input ${gen_dir}/${symbol}.br)
    execute_process(COMMAND ${BROTLI_EXECUTABLE} -q 11 -f -o ${input} ${file}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "brotli failed on ${file}")
    endif()
  endif()
  set(out ${gen_dir}/${symbol}.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out}.new -DSYMBOL=${symbol}
                          -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake)
  # Only touch the source when its content changed, so unrelated reconfigures rebuild nothing.
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()
