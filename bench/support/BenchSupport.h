#pragma once

#include "SampleData.h"

#include <QString>

// Shared pieces of the benchmark programs.
namespace bench {

// A new clinic database filled with sample data, made once per name in a temporary folder that
// lives as long as the program.
QString sampleDatabase(const QString &name, const SampleData::Options &options);

// Peak resident memory of the process so far, in megabytes.
long peakMemoryMb();

// Runs the registered benchmarks inside an application object (offscreen, for window
// benchmarks) and prints the peak memory at the end.
int run(int argc, char **argv);

} // namespace bench
