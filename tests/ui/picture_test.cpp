// What the window shows: the picture after presses, "Change" and "Reset",
// checked pixel for pixel against the painting rules, both as a fresh paint
// draws it and as the screen shows it the moment a handler returns.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/ui/window_fixture.h"

namespace {

using PictureTest = WindowTest;

// Right and Bottom are used directly as width and height, which holds for a rectangle that starts
// at (0, 0) with exclusive far edges.
QSize ClientDeviceSize() {
  const TRect client = Form1->ClientRect();
  return QSize(client.Right, client.Bottom);
}

TEST_F(PictureTest, StartsWithTheGridOnTheButtonFace) {
  const QImage expected = ExpectedPicture(ClientDeviceSize(), OuterDeviceSize(), 5, {});
  EXPECT_EQ(FirstDifference(Grab(), expected, ControlRects()), "");
  EXPECT_EQ(FirstDifference(OnScreen(), expected, ControlRects()), "");
  // The reference picture takes its background from clBtnFace, so this compares one pixel with the
  // palette itself. Pixel (1, 1) lies off the grid lines, the first of which is at 5.
  EXPECT_EQ(Grab().pixel(1, 1), QApplication::palette().color(QPalette::Button).rgb());
}

TEST_F(PictureTest, APressIsOnScreenWhenItsHandlerReturnsWithoutAnotherPaint) {
  int paints = 0;
  TNotifyEvent paint = Form1->OnPaint;
  // The wrapper counts the paints and then passes them on to the form's own handler. It holds
  // references to locals of this test, so the original handler must be put back before the test
  // ends, as the form is deleted only later, in TearDown.
  Form1->OnPaint = [&](TObject* sender) {
    ++paints;
    paint(sender);
  };
  // Stored as (4, 8). A single vertex makes no segment, so the screen is still expected to show
  // only the grid.
  Press(QPoint(23, 41));
  EXPECT_EQ(FirstDifference(OnScreen(), ExpectedPicture(ClientDeviceSize(), OuterDeviceSize(), 5, {}),
                            ControlRects()),
            "");
  Press(QPoint(64, 44));  // snaps to (60, 40): the first segment
  const QImage segment =
      ExpectedPicture(ClientDeviceSize(), OuterDeviceSize(), 5, {QPoint(20, 40), QPoint(60, 40)});
  EXPECT_EQ(FirstDifference(OnScreen(), segment, ControlRects()), "");
  // Both presses reached the screen without OnPaint running, so the press handler itself must have
  // drawn the segment.
  EXPECT_EQ(paints, 0);

  // A paint request from the window system runs OnPaint and shows the same.
  Form1->update();
  QApplication::processEvents();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(FirstDifference(OnScreen(), segment, ControlRects()), "");
  Form1->OnPaint = paint;
}

TEST_F(PictureTest, ChangeRescalesTheFigureAtOnce) {
  Press(QPoint(23, 41));   // (4, 8)
  Press(QPoint(63, 41));   // (12, 8)
  Press(QPoint(63, 101));  // (12, 20)
  Type(Form1->Edit2, " 12");
  Click(Form1->Button2);
  // The figure keeps grid coordinates, not pixels, so a new step moves every vertex: (4, 8)
  // becomes (4 * 12, 8 * 12) = (48, 96), and (12, 20) becomes (144, 240).
  const QImage expected = ExpectedPicture(ClientDeviceSize(), OuterDeviceSize(), 12,
                                          {QPoint(48, 96), QPoint(144, 96), QPoint(144, 240)});
  EXPECT_EQ(FirstDifference(OnScreen(), expected, ControlRects()), "");
  EXPECT_EQ(FirstDifference(Grab(), expected, ControlRects()), "");
}

TEST_F(PictureTest, ARefusedStepLeavesThePictureAsItWas) {
  Press(QPoint(23, 41));
  Press(QPoint(63, 41));
  // Taken after the presses, so that it includes the segment that both refusals must leave
  // standing.
  const QImage before = OnScreen();
  for (const char* text : {"0", "x"}) {
    Type(Form1->Edit2, text);
    Click(Form1->Button2);
    EXPECT_EQ(FirstDifference(OnScreen(), before, ControlRects()), "") << text;
  }
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(PictureTest, ResetClearsThePictureAtOnce) {
  Type(Form1->Edit2, "-10");
  Click(Form1->Button2);
  Press(QPoint(23, 41));
  Press(QPoint(63, 41));
  Click(Form1->Button3);
  // A negative step draws the same grid as its magnitude.
  const QImage expected = ExpectedPicture(ClientDeviceSize(), OuterDeviceSize(), 10, {});
  EXPECT_EQ(FirstDifference(OnScreen(), expected, ControlRects()), "");
}

TEST_F(PictureTest, AResizeRepaintsTheWholeClientAreaOutToItsEdges) {
  Press(QPoint(23, 41));
  Press(QPoint(23, 141));
  // Shrinks, grows, grows far beyond the first size and then returns to it, so both newly exposed
  // and cut-off areas are covered. The vertices stay at the same pixels throughout, since they
  // depend on the step and not on the window size.
  for (QSize size : {QSize(300, 200), QSize(900, 700), QSize(3840, 2160), QSize(680, 441)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    Form1->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(Form1->Width(), size.width() + 16);
    EXPECT_EQ(Form1->Height(), size.height() + 39);
    EXPECT_EQ(ClientDeviceSize(), size);
    const QImage expected =
        ExpectedPicture(size, OuterDeviceSize(), 5, {QPoint(20, 40), QPoint(20, 140)});
    EXPECT_EQ(FirstDifference(OnScreen(), expected, ControlRects()), "");
    EXPECT_EQ(FirstDifference(Grab(), expected, ControlRects()), "");
  }
}

}  // namespace
