# orvanta_embed(<target> <symbol> <file> [BROTLI])
# Compiles <file> into <target> as `std::span<const unsigned char> orvanta::embedded::<symbol>()`.
# With BROTLI the bytes are brotli-compressed first (quality 11) and decompressed when served.
find_program(BROTLI_EXECUTABLE brotli REQUIRED)

function(orvanta_embed target symbol file)
  cmake_parse_arguments(EMBED "BROTLI" "" "" ${ARGN})
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  set(input ${file})
  if(EMBED_BROTLI)
    set(input ${gen_dir}/${symbol}.br)
    add_custom_command(OUTPUT ${input}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}
      COMMAND ${BROTLI_EXECUTABLE} -q 11 -f -o ${input} ${file}
      DEPENDS ${file} VERBATIM)
  endif()
  set(out ${gen_dir}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
