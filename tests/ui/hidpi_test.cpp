// The main window at a device pixel ratio of 2: the canvas is in device
// pixels, so the grid step counts device pixels and a press lands on the
// device pixel under the pointer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>

#include "tests/ui/window_fixture.h"

namespace {

using HighDensityTest = WindowTest;

// A press at a fractional logical position, as a tablet or a scaled screen
// may deliver it.
void PressAt(QPointF at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, Form1->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
  QApplication::sendEvent(Form1, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, Form1->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
  QApplication::sendEvent(Form1, &release);
}

// Offscreen hands back only the first width x height device pixels of a
// scaled window; compare that part.
std::string OnScreenDifference(const QImage& expected) {
  const QImage shown = WindowTest::OnScreen();
  if (shown.width() > expected.width() || shown.height() > expected.height()) return "larger than the client area";
  return FirstDifference(shown, expected.copy(QRect(QPoint(0, 0), shown.size())), ControlRects());
}

TEST_F(HighDensityTest, TheCanvasHasTwiceTheClientSizeEachWay) {
  ASSERT_EQ(Form1->devicePixelRatioF(), 2.0);
  EXPECT_EQ(Form1->width(), 680);
  EXPECT_EQ(Form1->height(), 441);
  EXPECT_EQ(Form1->Width(), 696);
  EXPECT_EQ(Form1->Height(), 480);
  const TRect client = Form1->ClientRect();
  EXPECT_EQ(client.Right, 1360);
  EXPECT_EQ(client.Bottom, 882);
  EXPECT_EQ(OuterDeviceSize(), QSize(1392, 960));
}

TEST_F(HighDensityTest, TheGridFallsEveryFiveDevicePixels) {
  const QImage expected = ExpectedPicture(QSize(1360, 882), OuterDeviceSize(), 5, {});
  EXPECT_EQ(FirstDifference(Grab(), expected, ControlRects()), "");
  EXPECT_EQ(OnScreenDifference(expected), "");
}

TEST_F(HighDensityTest, APressLandsOnTheDevicePixelUnderIt) {
  PressAt(QPointF(12.25, 22.25));  // device (24.5, 44.5): pixel (24, 44), vertex (4, 8)
  ASSERT_EQ(Form1->Figure.PointCount, 1);
  EXPECT_EQ(Form1->Figure.PointX[1], 4);
  EXPECT_EQ(Form1->Figure.PointY[1], 8);
  Press(QPoint(30, 20));  // device (60, 40), vertex (12, 8)
  ASSERT_EQ(Form1->Figure.PointCount, 2);
  EXPECT_EQ(Form1->Figure.PointX[2], 12);
  EXPECT_EQ(Form1->Figure.PointY[2], 8);
  const QImage expected =
      ExpectedPicture(QSize(1360, 882), OuterDeviceSize(), 5, {QPoint(20, 40), QPoint(60, 40)});
  EXPECT_EQ(OnScreenDifference(expected), "");
  EXPECT_EQ(FirstDifference(Grab(), expected, ControlRects()), "");
}

}  // namespace
