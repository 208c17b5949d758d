// The bundled sample log, samples/demo.calllog: a short session of a title
// starting up, opening its files and saves, and reading them.
#pragma once

#include <cstdint>
#include <vector>

namespace callsift {

std::vector<uint8_t> BuildDemoLog();

}  // namespace callsift
