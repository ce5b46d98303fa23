// The point file writer against a strict reader of its own. A random figure
// (0 to 100 vertices, any 32-bit coordinates, any step) is saved to a file
// in a private temporary folder, read back byte for byte, and parsed by a
// reader that takes only the format's exact form: the count, then one "x y"
// line per vertex, each line ending in CR LF, numbers in as few digits as
// they need with '-' only for negatives, and nothing else anywhere.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "figure/figure.h"
#include "pointfile/pointfile.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& bytes) {
  std::fprintf(stderr, "pointfile: %s\n--- file (%zu bytes) ---\n", what.c_str(), bytes.size());
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::abort();
}

class TTempFolder {
 public:
  TTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/gridsnap-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = templ;
    file_ = dir_ + "/points.txt";
  }
  ~TTempFolder() {
    unlink(file_.c_str());
    rmdir(dir_.c_str());
  }
  const std::string& File() const { return file_; }

 private:
  std::string dir_, file_;
};

// One number as the format writes it, or nothing when the text at `at` is
// not exactly such a number followed by `end`.
std::optional<std::int64_t> ReadNumber(const std::string& s, std::size_t& at, const std::string& end) {
  std::size_t i = at;
  const bool minus = i < s.size() && s[i] == '-';
  if (minus) ++i;
  const std::size_t first = i;
  std::int64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - first < 11) v = v * 10 + (s[i++] - '0');
  const std::size_t digits = i - first;
  if (digits == 0 || digits > 10) return std::nullopt;
  if (digits > 1 && s[first] == '0') return std::nullopt;  // no leading zero
  if (minus && v == 0) return std::nullopt;                // no "-0"
  if (s.compare(i, end.size(), end) != 0) return std::nullopt;
  at = i + end.size();
  return minus ? -v : v;
}

std::vector<std::int64_t> Parse(const std::string& bytes) {
  std::size_t at = 0;
  const auto count = ReadNumber(bytes, at, "\r\n");
  if (!count || *count < 0 || *count > MaxPoints) Fail("bad count line", bytes);
  std::vector<std::int64_t> numbers{*count};
  for (std::int64_t i = 0; i < *count; ++i) {
    const auto x = ReadNumber(bytes, at, " ");
    const auto y = x ? ReadNumber(bytes, at, "\r\n") : std::nullopt;
    if (!y) Fail("bad vertex line " + std::to_string(i + 1), bytes);
    numbers.push_back(*x);
    numbers.push_back(*y);
  }
  if (at != bytes.size()) Fail("bytes after the last vertex", bytes);
  return numbers;
}

std::int32_t PickCoord(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeIntegralInRange(-200, 200);
  return in.ConsumeIntegral<std::int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TTempFolder folder;
  FuzzedDataProvider in(data, size);

  TFigure figure;
  figure.GridStep = in.ConsumeIntegral<std::int32_t>();  // not written: must not matter
  // Slots beyond the count are filled too, so that a writer that reads past
  // PointCount shows up as extra lines.
  for (int i = 1; i <= MaxPoints; ++i) {
    figure.PointX[i] = PickCoord(in);
    figure.PointY[i] = PickCoord(in);
  }
  figure.PointCount = in.ConsumeIntegralInRange(0, MaxPoints);
  const std::vector<std::int64_t> expected = [&] {
    std::vector<std::int64_t> v{figure.PointCount};
    for (int i = 1; i <= figure.PointCount; ++i) {
      v.push_back(figure.PointX[i]);
      v.push_back(figure.PointY[i]);
    }
    return v;
  }();

  const TFigure before = figure;
  SavePointFile(folder.File(), figure);
  if (before.PointCount != figure.PointCount || before.GridStep != figure.GridStep)
    Fail("the save changed the figure", "");

  std::ifstream file(folder.File(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (Parse(bytes) != expected) Fail("numbers differ from the figure", bytes);
  return 0;
}
