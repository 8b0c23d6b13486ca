# orvanta_embed(<target> <symbol> <file>)
# Compiles <file> into <target> as `std::span<const unsigned char> orvanta::embedded::<symbol>()`.
# The generated source is made at configure time; editing <file> re-runs the configure step.
function(orvanta_embed target symbol file)
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  file(MAKE_DIRECTORY ${gen_dir})
  set(input ${file})
  set(out ${gen_dir}/${symbol}.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out}.new -DSYMBOL=${symbol}
                          -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake)
  # Only touch the source when its content changed, so unrelated reconfigures rebuild nothing.
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()
