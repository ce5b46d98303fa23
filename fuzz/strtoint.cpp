// StrToInt against a model that is slow and obvious on purpose: it reads the
// text one byte at a time into a 64-bit value, and decides the result with
// plain comparisons. Both must agree on every text, and a refusal must name
// the text exactly as given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/runtime/strtoint.h"

namespace {

int DecimalDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWith(const std::string& s, std::size_t at, const char* prefix) {
  return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::optional<std::int32_t> Model(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    minus = s[i] == '-';
    ++i;
  }

  bool hex = true;
  if (StartsWith(s, i, "0x") || StartsWith(s, i, "0X")) {
    i += 2;
  } else if (StartsWith(s, i, "$") || StartsWith(s, i, "x") || StartsWith(s, i, "X")) {
    i += 1;
  } else {
    hex = false;
  }

  if (i == s.size()) return std::nullopt;  // no digits at all
  const std::int64_t base = hex ? 16 : 10;
  const std::int64_t most = hex ? 0xFFFFFFFFll : (minus ? 2147483648ll : 2147483647ll);
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    const int d = hex ? HexDigit(s[i]) : DecimalDigit(s[i]);
    if (d < 0) return std::nullopt;
    v = v * base + d;
    if (v > most) return std::nullopt;  // stays far below 2^63: most < 2^32
  }

  if (minus) v = -v;
  // Into 32 bits by hand: the hexadecimal pattern (and its negation) wraps.
  std::int64_t r = v % 4294967296ll;
  if (r < 0) r += 4294967296ll;
  if (r >= 2147483648ll) r -= 4294967296ll;
  return static_cast<std::int32_t>(r);
}

[[noreturn]] void Fail(const std::string& text, const std::string& what) {
  std::fprintf(stderr, "StrToInt disagrees on a text of %zu bytes: %s\n", text.size(), what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = Model(text);

  std::optional<std::int32_t> got;
  std::string message;
  try {
    got = StrToInt(text);
  } catch (const EConvertError& e) {
    message = e.Message;
  }

  if (expected && !got) Fail(text, "refused, model gives " + std::to_string(*expected) + ": " + message);
  if (!expected && got) Fail(text, "accepted as " + std::to_string(*got) + ", model refuses");
  if (expected && *got != *expected)
    Fail(text, "gives " + std::to_string(*got) + ", model " + std::to_string(*expected));
  if (!expected && message != "'" + text + "' is not a valid integer value") Fail(text, "message: " + message);
  return 0;
}
