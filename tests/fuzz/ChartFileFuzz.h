#pragma once

#include <cstddef>
#include <cstdint>

// One fuzz input for the drawing-file reader: it must load or fail without a fault, and a
// drawing it loads must write, read back and write again to the same bytes. A broken
// property aborts.
void chartFileFuzzOne(const uint8_t *data, size_t size);

// Silences Qt's warnings about damaged pictures.
void chartFileFuzzQuiet();
