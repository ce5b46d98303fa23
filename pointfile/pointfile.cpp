#include "pointfile/pointfile.h"

#include <stdexcept>

#include "platform/runtime/textfile.h"

void SavePointFile(const std::string& fileName, const TFigure& figure) {
  // The figure never holds more than MaxPoints; a count beyond that is a
  // fault elsewhere, and reading past the slots would write garbage.
  if (figure.PointCount < 0 || figure.PointCount > MaxPoints) {
    throw std::out_of_range("SavePointFile: PointCount " + std::to_string(figure.PointCount) +
                            " outside 0.." + std::to_string(MaxPoints));
  }

  TTextFile file;
  file.Rewrite(fileName);
  file.Write(figure.PointCount);
  file.WriteLn();
  for (int i = 1; i <= figure.PointCount; ++i) {
    file.Write(figure.PointX[i]);
    file.Write(' ');
    file.Write(figure.PointY[i]);
    file.WriteLn();
  }
  file.Close();
}
