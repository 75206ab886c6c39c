#pragma once

// What every fuzz target shares: the Qt application made once, the answer of the web service
// read from the fuzzer's bytes, and a check that stops the run when a property fails.

#include "core/service_client.h"

#include <cstddef>
#include <cstdint>
#include <QByteArray>

// Makes the one QGuiApplication (offscreen) and bounds what a picture may allocate, as the app
// does. Call from LLVMFuzzerInitialize.
void fuzzInit(int* argc, char*** argv);

// The fuzzer's bytes as a QByteArray of their own.
QByteArray fuzzBytes(const uint8_t* data, size_t size);

// An HTTP answer written as the fuzz input gives it: a first line "STATUS CONTENT-TYPE", then
// the body. A status of digits is an answer with that status; "-" is a time-out; anything
// else is a failure whose description is the first line. Without a line break the whole input
// is the first line and the body is empty.
HttpResult fuzzAnswer(const uint8_t* data, size_t size);

// A property of the code under test failed: print what and abort, so the fuzzer keeps the
// input.
[[noreturn]] void fuzzFail(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzFail(__FILE__, __LINE__, #condition);                                              \
    } while (false)
