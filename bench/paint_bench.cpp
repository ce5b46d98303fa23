// What a user waits for: a whole paint of the window, against one plain fill
// of the same surface (the limit) and against Qt's painter drawing the same
// picture; and the two other things a click does, saving and converting.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "figure/figure.h"
#include "platform/canvas/canvas.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/strtoint.h"
#include "pointfile/pointfile.h"

#ifdef GRIDSNAP_BENCH_QPAINTER
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#endif

namespace {

struct TCase {
  const char* Name;
  int ClientWidth, ClientHeight;
  int Step;
};

// The default window (its outer size is the form's 696 x 480), then large
// screens at the smallest step and at the default one.
constexpr TCase kCases[] = {
    {"default", 680, 441, 5},
    {"fhd_step1", 1920, 1080, 1},
    {"uhd_step1", 3840, 2160, 1},
    {"uhd_step5", 3840, 2160, 5},
};

// The frame around the client area: the classic 8-pixel sides and bottom and
// a 31-pixel caption.
TOuterSize OuterOf(const TCase& c) {
  if (c.ClientWidth == 680 && c.ClientHeight == 441) return {696, 480};
  return {c.ClientWidth + 16, c.ClientHeight + 39};
}

// A full figure whose vertices are spread over the whole client area, the
// same on every run.
TFigure FigureFor(const TCase& c) {
  TFigure figure;
  figure.GridStep = c.Step;
  std::mt19937 rng(1234567);
  const std::uint32_t nx = std::uint32_t(c.ClientWidth / c.Step);
  const std::uint32_t ny = std::uint32_t(c.ClientHeight / c.Step);
  for (int i = 1; i <= MaxPoints; ++i) {
    figure.PointX[i] = std::int32_t(rng() % nx);
    figure.PointY[i] = std::int32_t(rng() % ny);
  }
  figure.PointCount = MaxPoints;
  return figure;
}

void BM_PaintFigure(benchmark::State& state, const TCase& c) {
  TCanvas canvas(c.ClientWidth, c.ClientHeight);
  canvas.Brush.Color = clBtnFace;
  const TFigure figure = FigureFor(c);
  const TOuterSize outer = OuterOf(c);
  for (auto _ : state) {
    PaintFigure(canvas, figure, outer);
    // Reading the pixels is what the window does next; the canvas finishes
    // its drawing there, so it is part of the paint.
    benchmark::DoNotOptimize(canvas.Bits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * c.ClientWidth * c.ClientHeight * 4);
}

void BM_Fill(benchmark::State& state, const TCase& c) {
  std::vector<std::uint32_t> pixels(std::size_t(c.ClientWidth) * std::size_t(c.ClientHeight));
  const TColor colour = clBtnFace;
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), colour);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * c.ClientWidth * c.ClientHeight * 4);
}

#ifdef GRIDSNAP_BENCH_QPAINTER
void BM_QPainterFigure(benchmark::State& state, const TCase& c) {
  QImage image(c.ClientWidth, c.ClientHeight, QImage::Format_RGB32);
  const TFigure figure = FigureFor(c);
  const TOuterSize outer = OuterOf(c);
  const int s = figure.GridStep;
  std::vector<QPoint> polyline;
  for (int i = 1; i <= figure.PointCount; ++i) polyline.emplace_back(figure.PointX[i] * s, figure.PointY[i] * s);
  const QColor face(int((clBtnFace >> 16) & 0xFF), int((clBtnFace >> 8) & 0xFF), int(clBtnFace & 0xFF));
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(0, 0, c.ClientWidth, c.ClientHeight, face);
    painter.setPen(QPen(Qt::red, 1));
    for (int i = 1; i <= outer.Width; ++i)
      if (i % s == 0) painter.drawLine(i, 0, i, outer.Height);
    for (int i = 1; i <= outer.Height; ++i)
      if (i % s == 0) painter.drawLine(0, i, outer.Width, i);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPolyline(polyline.data(), int(polyline.size()));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * c.ClientWidth * c.ClientHeight * 4);
}
#endif

// Saving a full figure, opening and closing the file each time as a click
// on "Save" does.
void BM_SavePointFile(benchmark::State& state) {
  char folder[] = "/tmp/gridsnap-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(folder) + "/points.txt";
  const TFigure figure = FigureFor(kCases[0]);
  for (auto _ : state) SavePointFile(file, figure);
  std::filesystem::remove_all(folder);
}

// What people type into the step box: numbers in both notations, and texts
// that are refused (each refusal is an exception, as the program sees it).
void BM_StrToInt(benchmark::State& state) {
  const std::vector<std::string> texts = {
      "5", "  12", "-7", "+300", "$1F", "0x7FFFFFFF", "2147483647", "-2147483648",
      "", "abc", "12a", "5 ", "99999999999", "0x", "$FFFFFFFFF", "--3",
  };
  std::int64_t refused = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      try {
        benchmark::DoNotOptimize(StrToInt(text));
      } catch (const EConvertError&) {
        ++refused;
      }
    }
  }
  benchmark::DoNotOptimize(refused);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(texts.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const TCase& c : kCases) {
    const std::string name = c.Name;
    benchmark::RegisterBenchmark(("BM_PaintFigure/" + name).c_str(), BM_PaintFigure, c);
    benchmark::RegisterBenchmark(("BM_Fill/" + name).c_str(), BM_Fill, c);
#ifdef GRIDSNAP_BENCH_QPAINTER
    benchmark::RegisterBenchmark(("BM_QPainterFigure/" + name).c_str(), BM_QPainterFigure, c);
#endif
  }
  benchmark::RegisterBenchmark("BM_SavePointFile", BM_SavePointFile);
  benchmark::RegisterBenchmark("BM_StrToInt", BM_StrToInt);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
