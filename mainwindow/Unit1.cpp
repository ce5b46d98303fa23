#include "mainwindow/Unit1.h"

#include <cstdint>
#include <functional>
#include <string>

#include <QFile>
#include <QIcon>

#include "platform/forms/application.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/strtoint.h"
#include "pointfile/pointfile.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  Q_INIT_RESOURCE(gridsnap);
  setupUi(this);
  setWindowIcon(QIcon(QStringLiteral(":/gridsnap/gridsnap.png")));

  // The handlers, in the order of the form's events and then its controls'.
  OnCreate = std::bind_front(&TForm1::FormCreate, this);
  OnMouseDown = std::bind_front(&TForm1::FormMouseDown, this);
  OnPaint = std::bind_front(&TForm1::FormPaint, this);
  Button1->OnClick = std::bind_front(&TForm1::Button1Click, this);
  Button2->OnClick = std::bind_front(&TForm1::Button2Click, this);
  Button3->OnClick = std::bind_front(&TForm1::Button3Click, this);
}

TOuterSize TForm1::OuterSize() const { return TOuterSize{DeviceWidth(), DeviceHeight()}; }

void TForm1::FormCreate(TObject*) {
  Figure.PointCount = 0;
  Figure.GridStep = 5;
}

void TForm1::FormMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  // The figure has room for MaxPoints vertices; a press beyond that is refused.
  if (!AddPoint(Figure, x, y)) {
    Beep();
    return;
  }
  PaintFigure(Canvas(), Figure, OuterSize());
}

void TForm1::FormPaint(TObject*) { PaintFigure(Canvas(), Figure, OuterSize()); }

void TForm1::Button1Click(TObject*) {
  // The name goes to the file system exactly as typed, in its encoding.
  SavePointFile(QFile::encodeName(Edit1->text()).toStdString(), Figure);
}

void TForm1::Button2Click(TObject*) {
  const std::string text = Edit2->Text();
  const std::int32_t step = StrToInt(text);
  // A step of 0 would divide every snap and every paint by zero.
  if (step == 0) throw EConvertError("'" + text + "' is not a valid grid step");
  SetGridStep(Figure, step);
  PaintFigure(Canvas(), Figure, OuterSize());
}

void TForm1::Button3Click(TObject*) {
  ResetFigure(Figure);
  PaintFigure(Canvas(), Figure, OuterSize());
}
