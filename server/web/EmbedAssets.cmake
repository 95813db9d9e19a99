# Turns the share page's own files into a C++ source that holds them, so the service serves
# them without depending on files beside the binary. IN is a list of files, OUT the source.
set(body "// Generated from server/web/assets at build time.\n#include \"server/web/WebAssets.h\"\n\nnamespace kelpa::server {\nconst std::vector<WebAssets::Embedded> WebAssets::embedded = {\n")
foreach(file ${IN})
  get_filename_component(name ${file} NAME)
  file(READ ${file} content)
  string(APPEND body "{\"${name}\", R\"KELPAWEB(${content})KELPAWEB\"},\n")
endforeach()
string(APPEND body "};\n}\n")
file(WRITE ${OUT} "${body}")
