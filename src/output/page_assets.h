// The page's own files, embedded into the program when it is built (see
// src/page/ and cmake/embed_page.cmake): the markup that goes into <body>,
// the style and the script, with the SHA-256 digests (hexadecimal) of the
// style and the script by which the page's Content-Security-Policy allows
// them and nothing else.
#pragma once

#include <string_view>

namespace callsift {

struct PageAssets {
  std::string_view body_html;
  std::string_view style;
  std::string_view script;
  std::string_view style_sha256;
  std::string_view script_sha256;
};

extern const PageAssets kPageAssets;

}  // namespace callsift
