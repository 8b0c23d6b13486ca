# Writes INPUT as a C++ byte array named SYMBOL into OUTPUT (run with cmake -P).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}. Do not edit.\n#include <cstddef>\n#include <span>\n"
  "namespace orvanta::embedded {\n"
  "alignas(16) static const unsigned char ${SYMBOL}_bytes[${size} + 1] = {\n${bytes}0};\n"
  "std::span<const unsigned char> ${SYMBOL}() { return {${SYMBOL}_bytes, ${size}}; }\n"
  "}  // namespace orvanta::embedded\n")
