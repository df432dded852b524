#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// One fuzz harness: a reader of outside files driven with bytes. The same harness runs under
// libFuzzer (LibFuzzerMain.cpp) and over its stored corpus in every test run
// (FuzzReplayMain.cpp). A broken property calls fuzzBroken, which aborts with the reason.

// Once, before the first input: the Qt application the reader needs and other set-up.
void fuzzSetUp(int *argc, char ***argv);
// One input. Returns normally when the reader behaved; aborts otherwise.
void fuzzOne(const uint8_t *data, size_t size);

[[noreturn]] void fuzzBroken(const char *target, const char *what, const QString &detail = {});

// A folder of its own for the harnesses that must hand the reader a file; removed at exit.
QString fuzzScratchFolder();
// Replaces the file with the bytes; a failure aborts, naming the target.
void fuzzWriteFile(const char *target, const QString &path, QByteArrayView bytes);
