// The start of a page up to its body's own markup: the document head with
// the Content-Security-Policy that allows the page's embedded style and
// script by their digests and nothing else, no request leaving the page.
// callsift's page and callsift-diff's page both begin with it.
#pragma once

#include <string>
#include <string_view>

#include "output/page_assets.h"

namespace callsift {

std::string PageStart(const PageAssets& assets, std::string_view title);

}  // namespace callsift
