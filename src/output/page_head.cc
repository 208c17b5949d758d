/*
 * Builds the opening text of an HTML page: a head whose Content-Security-Policy admits only the
 * embedded script and style, named by their SHA-256 digests, then the title, the inline style and
 * the body's fixed markup.
 */
#include "output/page_head.h"

#include "output/base64_text.h"

namespace callsift {

std::string PageStart(const PageAssets& assets, std::string_view title) {
  std::string head =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\" data-state=\"loading\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'sha256-";
  // The policy wants each digest in base64, so the hex digests are re-encoded here; the style
  // digest must match assets.style exactly as it is inserted below.
  head += Base64OfHex(assets.script_sha256);
  head += "'; style-src 'sha256-";
  head += Base64OfHex(assets.style_sha256);
  head +=
      "'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  head += title;
  head += "</title>\n<style>";
  head += assets.style;
  head += "</style>\n</head>\n<body>\n";
  head += assets.body_html;
  return head;
}

}  // namespace callsift
