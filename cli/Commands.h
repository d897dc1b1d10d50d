#pragma once

// What orvanta-sum does once its command line is read; each returns the exit status.

#include "Options.h"
#include "Progress.h"

namespace orvanta::cli {

int ComputeDigests(const TOptions& Options, TProgressLine& Progress);
int CheckDigests(const TOptions& Options, TProgressLine& Progress);
int ListAlgorithms();
int RunSelfTests();

} // namespace orvanta::cli
