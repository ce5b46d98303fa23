// The run time's I/O error codes: where a system error becomes the code and
// the text that a user is shown. This is the only place that knows either.
#pragma once

#include "platform/runtime/exceptions.h"

// Codes the run time produces itself, beside those taken from errno.
inline constexpr int InOutFileNotFound = 2;
inline constexpr int InOutInvalidFilename = 3;
inline constexpr int InOutTooManyOpenFiles = 4;
inline constexpr int InOutAccessDenied = 5;
inline constexpr int InOutDeviceError = 29;
inline constexpr int InOutSharingViolation = 32;
inline constexpr int InOutReadBeyondEnd = 100;
inline constexpr int InOutDiskFull = 101;
inline constexpr int InOutNotOpenForOutput = 105;
inline constexpr int InOutInvalidNumericInput = 106;
inline constexpr int InOutBrokenPipe = 109;

// The code for a failed system call's errno. EINTR has no code: callers
// retry it and never get here with it, but it still maps to something
// distinct rather than to a neighbour's text.
int CodeFromErrno(int err);

// The text shown for a code: a fixed message for the common failures,
// "I/O error N" for every other.
std::string InOutErrorMessage(int code);

// The exception for a code, with its text.
EInOutError InOutError(int code);
