// A fresh main window for each test, shown on the offscreen screen, with the
// error box replaced so that a test reads what the user would be shown.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "mainwindow/Unit1.h"
#include "platform/forms/application.h"

class WindowTest : public testing::Test {

 public:
  // What the screen shows right now, without asking the form to paint.
  static QImage OnScreen();

 protected:
  void SetUp() override;
  void TearDown() override;

  // A press and release at a client position in logical pixels, through the
  // window as the window system would deliver it.
  static void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers keys = Qt::NoModifier);
  static void Click(TButton* button);
  // Replaces the text of an edit box by typing it.
  static void Type(TEdit* edit, const std::string& text);

  // The form as a fresh paint draws it, in device pixels.
  static QImage Grab();

  std::vector<TErrorReport> reports_;
};

// The picture the painting rules give for a client area of `client` device
// pixels inside an outer size of `outer`: background, red grid at every
// multiple of `step`, and the black polyline through `vertices` (device
// pixels; consecutive vertices must share a row or a column).
QImage ExpectedPicture(QSize client, QSize outer, int step, const std::vector<QPoint>& vertices);

// The first pixel where `actual` differs from `expected` outside the
// controls' rectangles (device pixels), described for a failure message, or
// "" when they agree.
std::string FirstDifference(const QImage& actual, const QImage& expected,
                            const std::vector<QRect>& controls);

// The five controls' rectangles in device pixels.
std::vector<QRect> ControlRects();

// The outer size of the form in device pixels.
QSize OuterDeviceSize();
