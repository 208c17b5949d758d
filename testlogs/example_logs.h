// Logs of the worked examples, shared by the end-to-end tests and the fuzz
// corpus.
#pragma once

#include "log_builder.h"

namespace callsift {

// The two records of the worked example: an NtCreateFile with three side
// blocks and an ExAllocatePool with the default list.
LogBuilder CreateFileAndAllocate();

}  // namespace callsift
