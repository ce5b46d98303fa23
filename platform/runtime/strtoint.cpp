#include "platform/runtime/strtoint.h"

#include <cstddef>

#include "platform/runtime/exceptions.h"

namespace {

[[noreturn]] void Refuse(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t StrToInt(const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) Refuse(text);

  // Decimal must fit the signed range on its own side of zero; hexadecimal
  // is a bit pattern and may use all 32 bits. Checking after every digit
  // keeps the 64-bit accumulator far from overflow.
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  const unsigned base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) Refuse(text);
    value = value * base + static_cast<unsigned>(digit);
    if (value > limit) Refuse(text);
  }

  // Negating in unsigned arithmetic wraps where int32_t would overflow
  // ("-$80000000", "-2147483648"); the conversion back is modular in C++20.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}
