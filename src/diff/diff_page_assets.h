// The own files of callsift-diff's page (src/page/diff.{html,css,js}),
// embedded when it is built by cmake/embed_page.cmake, as callsift's page's.
#pragma once

#include "output/page_assets.h"

namespace callsift {

extern const PageAssets kDiffPageAssets;

}  // namespace callsift
