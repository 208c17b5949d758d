# Writes OUTPUT, a C++ source that holds the page's own files (HTML, CSS and
# JavaScript) as byte arrays, with the SHA-256 digests of the style and the
# script that the page's Content-Security-Policy names. Run at build time:
#   cmake -DPAGE_DIR=src/page -DOUTPUT=page_assets.cc -P embed_page.cmake
# PAGE_NAME (page by default) names the files, PAGE_NAME.{html,css,js};
# SYMBOL (kPageAssets) and HEADER (output/page_assets.h) the PageAssets
# made and the header that declares it.
if(NOT PAGE_NAME)
  set(PAGE_NAME page)
endif()
if(NOT SYMBOL)
  set(SYMBOL kPageAssets)
endif()
if(NOT HEADER)
  set(HEADER output/page_assets.h)
endif()
function(embed_file variable path)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # A line break every 16 bytes keeps the generated file readable by tools.
  string(REGEX REPLACE "(('[^']*',){16})" "\\1\n" bytes "${bytes}")
  file(SHA256 ${path} digest)
  set(${variable}_BYTES "${bytes}" PARENT_SCOPE)
  set(${variable}_SIZE ${size} PARENT_SCOPE)
  set(${variable}_SHA256 ${digest} PARENT_SCOPE)
endfunction()

embed_file(HTML ${PAGE_DIR}/${PAGE_NAME}.html)
embed_file(CSS ${PAGE_DIR}/${PAGE_NAME}.css)
embed_file(JS ${PAGE_DIR}/${PAGE_NAME}.js)

file(WRITE ${OUTPUT}.tmp "// Made at build time from the page's own files; not to be edited.
#include \"${HEADER}\"

namespace callsift {
namespace {
constexpr char kHtmlBytes[] = {${HTML_BYTES} '\\0'};
constexpr char kCssBytes[] = {${CSS_BYTES} '\\0'};
constexpr char kJsBytes[] = {${JS_BYTES} '\\0'};
}  // namespace

const PageAssets ${SYMBOL} = {
    {kHtmlBytes, ${HTML_SIZE}},
    {kCssBytes, ${CSS_SIZE}},
    {kJsBytes, ${JS_SIZE}},
    \"${CSS_SHA256}\",
    \"${JS_SHA256}\",
};

}  // namespace callsift
")
# Touched only when it changed, so that a build after an unrelated change
# compiles nothing again.
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
