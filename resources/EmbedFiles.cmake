# Writes OUTPUT, a C++ source that defines kAppIconImages from the PNG files in INPUTS
# (a ;-separated list), so that the icon travels inside the executable.
set(body "")
set(entries "")
set(index 0)
foreach(input IN LISTS INPUTS)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR byteCount "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f])" "\\1\n    " bytes "${bytes}")
  string(APPEND body "const unsigned char image${index}[${byteCount}] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "    {image${index}, sizeof image${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from the PNG files of resources/icons; do not edit.\n"
  "#include \"resources/IconData.h\"\n\n"
  "namespace\n{\n${body}} // namespace\n\n"
  "const EmbeddedImage kAppIconImages[] = {\n${entries}};\n"
  "const std::size_t kAppIconImageCount = sizeof kAppIconImages / sizeof kAppIconImages[0];\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
