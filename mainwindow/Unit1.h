// The main window: the figure, the file-name box with "Save", the grid-step
// box with "Change", and "Reset".
#pragma once

#include "figure/figure.h"
#include "platform/forms/events.h"
#include "platform/forms/form.h"
#include "ui_Unit1.h"

class TForm1 : public TForm, public Ui::Form1 {
 public:
  TForm1();

  // The one figure, owned by the window for its whole life.
  TFigure Figure;

  void FormCreate(TObject* sender);
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FormPaint(TObject* sender);
  void Button1Click(TObject* sender);
  void Button2Click(TObject* sender);
  void Button3Click(TObject* sender);

 private:
  // The outer size in canvas pixels, so that the grid reaches the edges of
  // the canvas at any screen scale.
  TOuterSize OuterSize() const;
};

extern TForm1* Form1;
