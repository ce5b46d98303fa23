// Conversion of typed text to a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <string>

// Accepts leading spaces, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after
// them. Hexadecimal values up to FFFFFFFF are the 32-bit pattern, so "$FFFFFFFF"
// is -1. Anything else raises EConvertError naming the text as typed.
std::int32_t StrToInt(const std::string& text);
