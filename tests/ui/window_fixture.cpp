/*
 * Gives each test its own form, drives it with synthetic mouse and key events, and supplies the
 * reference picture that the painted result is compared with. SetUp redirects error reports into
 * reports_ and shows the form; TearDown undoes both, so nothing carries over through the global
 * Form1 and Application. A picture check builds an image with ExpectedPicture, takes the real one
 * with Grab or OnScreen, and passes both to FirstDifference along with the rectangles from
 * ControlRects, where differences are ignored. The helpers read Form1, so they work only between
 * SetUp and TearDown.
 */
#include "tests/ui/window_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "platform/canvas/color.h"

void WindowTest::SetUp() {
  // Installed before the form is created, so a report made during creation is recorded too. The
  // lambda captures this fixture, so TearDown has to replace it before the fixture is destroyed.
  Application->ErrorBox = [this](const TErrorReport& report) { reports_.push_back(report); };
  Application->CreateForm(Form1);
  Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  QApplication::processEvents();
}

void WindowTest::TearDown() {
  delete Form1;
  Form1 = nullptr;
  Application->ErrorBox = &TApplication::ShowErrorBox;
}

void WindowTest::Press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
  // Sent to the native window, so Qt picks the child under the point just as for a real click.
  // Click relies on this to reach a button through its centre.
  QTest::mouseClick(Form1->windowHandle(), button, keys, at);
}

void WindowTest::Click(TButton* button) {
  Press(button->geometry().center());
}

void WindowTest::Type(TEdit* edit, const std::string& text) {
  edit->clear();
  // The keys go straight to the edit box, whether or not it has the focus. An empty text types
  // nothing and leaves the box cleared.
  QTest::keyClicks(edit, QString::fromStdString(text));
}

QImage WindowTest::Grab() { return Form1->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage WindowTest::OnScreen() {
  const QPixmap shown = Form1->screen()->grabWindow(Form1->winId(), 0, 0, Form1->width(), Form1->height());
  return shown.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ExpectedPicture(QSize client, QSize outer, int step, const std::vector<QPoint>& vertices) {
  QImage picture(client, QImage::Format_RGB32);
  picture.fill(QColor::fromRgb(clBtnFace));
  // The step may be negative but must not be zero, because the loops below take remainders by it.
  const int magnitude = std::abs(step);
  for (int y = 0; y < client.height(); ++y) {
    for (int x = 0; x < client.width(); ++x) {
      // Row 0 and column 0 carry no line, so with a step of 5 the first lines stand at 5.
      const bool vertical = x > 0 && x <= outer.width() && x % magnitude == 0;
      const bool horizontal = y > 0 && y <= outer.height() && y % magnitude == 0;
      if (vertical || horizontal) picture.setPixel(x, y, clRed);
    }
  }
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    const QPoint from = vertices[i - 1];
    const QPoint to = vertices[i];
    EXPECT_TRUE(from.x() == to.x() || from.y() == to.y()) << "the reference draws straight segments only";
    // The sign of the movement on each axis: from (20, 40) to (60, 40) it is (1, 0). A shared row
    // or column guarantees that single steps land exactly on `to`, which ends the loop. That end
    // pixel is left out, so this segment covers x = 20 to 59.
    const QPoint direction((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    for (QPoint p = from; p != to; p += direction) {
      if (QRect(QPoint(0, 0), client).contains(p)) picture.setPixel(p, clBlack);
    }
  }
  return picture;
}

std::string FirstDifference(const QImage& actual, const QImage& expected,
                            const std::vector<QRect>& controls) {
  // Sizes must match first, because the scan below reads both images using the dimensions of
  // `actual`.
  if (actual.size() != expected.size()) {
    std::ostringstream out;
    out << "size " << actual.width() << "x" << actual.height() << ", expected " << expected.width()
        << "x" << expected.height();
    return out.str();
  }
  for (int y = 0; y < actual.height(); ++y) {
    const auto* got = reinterpret_cast<const std::uint32_t*>(actual.constScanLine(y));
    const auto* want = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      // The top byte of an RGB32 pixel carries no colour, so it is forced to the same value on
      // both sides.
      if ((got[x] | 0xFF000000u) == (want[x] | 0xFF000000u)) continue;
      bool underControl = false;
      for (const QRect& control : controls) underControl = underControl || control.contains(x, y);
      if (underControl) continue;
      std::ostringstream out;
      out << "pixel (" << x << ", " << y << ") is " << std::hex << (got[x] & 0xFFFFFFu)
          << ", expected " << (want[x] & 0xFFFFFFu);
      return out.str();
    }
  }
  return {};
}

std::vector<QRect> ControlRects() {
  const qreal ratio = Form1->devicePixelRatioF();
  std::vector<QRect> rects;
  for (QWidget* control : {static_cast<QWidget*>(Form1->Edit1), static_cast<QWidget*>(Form1->Button1),
                           static_cast<QWidget*>(Form1->Edit2), static_cast<QWidget*>(Form1->Button2),
                           static_cast<QWidget*>(Form1->Button3)}) {
    const QRect r = control->geometry();
    // Logical pixels scaled to device pixels, with fractions cut off: at a ratio of 1.5 a width of
    // 73 becomes 109.
    rects.emplace_back(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio),
                       int(r.height() * ratio));
  }
  return rects;
}

QSize OuterDeviceSize() { return QSize(Form1->DeviceWidth(), Form1->DeviceHeight()); }
