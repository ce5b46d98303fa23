#include "platform/forms/form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QPainter>
#include <QWindow>

#include "platform/forms/application.h"

namespace {

// Logical to device pixels, rounded up so that the buffer covers the client
// area at a fractional scale too.
int ToDevice(int logical, qreal ratio) {
  const double device = std::ceil(static_cast<double>(logical) * ratio);
  return static_cast<int>(std::clamp(device, 0.0, double(std::numeric_limits<int>::max())));
}

// A pointer position to the device pixel under it.
int ToDevicePixel(qreal logical, qreal ratio) {
  const double device = std::floor(logical * ratio);
  if (!std::isfinite(device)) return 0;
  return static_cast<int>(std::clamp(device, double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
}

// The offscreen and minimal platforms report invented frame margins that do
// not match the positions they report; treat them as drawing no frame.
bool WindowSystemDrawsFrames() {
  const QString name = QGuiApplication::platformName();
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

TShiftState ShiftStateOf(const QMouseEvent& event, bool secondOfDouble) {
  TShiftState shift;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  const Qt::MouseButtons buttons = event.buttons();
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  if (secondOfDouble) shift |= ssDouble;
  return shift;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {
  // The canvas covers the whole client area, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  canvas_.Brush.Color = color_;
  frame_ = Frame();
}

TForm::~TForm() { Application->RemoveForm(this); }

QMargins TForm::Frame() const {
  if (const QWindow* window = windowHandle(); window != nullptr && WindowSystemDrawsFrames()) {
    const QMargins margins = window->frameMargins();
    if (!margins.isNull()) return margins;
  }
  return ClassicFrame;
}

int TForm::Left() const { return geometry().x() - Frame().left(); }
int TForm::Top() const { return geometry().y() - Frame().top(); }

int TForm::Width() const {
  const QMargins frame = Frame();
  return width() + frame.left() + frame.right();
}

int TForm::Height() const {
  const QMargins frame = Frame();
  return height() + frame.top() + frame.bottom();
}

void TForm::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TForm::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TForm::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TForm::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TForm::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, width, height};
  frame_ = Frame();
  const int clientWidth = std::max(1, width - frame_.left() - frame_.right());
  const int clientHeight = std::max(1, height - frame_.top() - frame_.bottom());
  setGeometry(left + frame_.left(), top + frame_.top(), clientWidth, clientHeight);
  placed_size_ = size();
}

// The window system's frame is only known once the window is on screen. If it
// differs from the one the bounds were applied with, and nobody has resized
// the window since, apply them again so that the outer size is the one asked
// for.
void TForm::AdoptFrame() {
  if (!isWindow() || !isVisible()) return;
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QMargins frame = Frame();
  if (frame == frame_) return;
  if (size() != placed_size_) {
    frame_ = frame;
    return;
  }
  SetBounds(bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height);
}

int TForm::DeviceWidth() const { return ToDevice(Width(), devicePixelRatioF()); }
int TForm::DeviceHeight() const { return ToDevice(Height(), devicePixelRatioF()); }

TRect TForm::ClientRect() {
  SyncCanvasSize();
  return TRect{0, 0, canvas_.Width(), canvas_.Height()};
}

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetColor(TColor color) {
  color_ = color;
  canvas_.Brush.Color = color;
}

int TForm::FontPixelSize() const { return font().pixelSize(); }

void TForm::SetFontPixelSize(int pixels) {
  QFont changed = font();
  changed.setPixelSize(pixels);
  setFont(changed);
}

TCanvas& TForm::Canvas() {
  SyncCanvasSize();
  drawn_ = true;
  return canvas_;
}

void TForm::SyncCanvasSize() {
  const qreal ratio = devicePixelRatioF();
  const int deviceWidth = ToDevice(width(), ratio);
  const int deviceHeight = ToDevice(height(), ratio);
  if (deviceWidth == canvas_.Width() && deviceHeight == canvas_.Height()) return;
  try {
    canvas_.SetSize(deviceWidth, deviceHeight);
  } catch (const std::length_error&) {
    throw std::bad_alloc();  // a window too large to hold is out of memory all the same
  }
  stale_ = true;
}

bool TForm::TrySyncCanvasSize() {
  // Called from Qt's own events, where nothing may be thrown: a canvas that
  // cannot grow keeps its old size and the failure is reported.
  return Application->Dispatch([this] { SyncCanvasSize(); }, TApplication::TDispatch::Paint);
}

void TForm::ShowDrawing() {
  if (!drawn_ || painting_) return;
  drawn_ = false;
  if (!isVisible()) return;
  blit_only_ = true;
  repaint();
  blit_only_ = false;
}

void TForm::paintEvent(QPaintEvent* event) {
  TrySyncCanvasSize();
  // Qt also repaints the form behind a control that redraws itself (a
  // blinking cursor, a pressed button). That is no paint request for the
  // form: the canvas still holds its picture and is only copied.
  const bool underControlsOnly = (event->region() - childrenRegion()).isEmpty();
  if (stale_ || (!blit_only_ && !underControlsOnly)) {
    stale_ = false;
    // Erase to the background first, as the window system would, so that a
    // form without OnPaint still shows its colour.
    canvas_.FillRect(TRect{0, 0, canvas_.Width(), canvas_.Height()});
    if (OnPaint) {
      painting_ = true;
      Application->Dispatch([this] { OnPaint(this); }, TApplication::TDispatch::Paint);
      painting_ = false;
    }
  }
  drawn_ = false;
  if (canvas_.Width() == 0 || canvas_.Height() == 0) return;
  const TCanvas& finished = canvas_;
  QImage image(reinterpret_cast<const uchar*>(finished.Bits()), finished.Width(), finished.Height(),
               qsizetype(finished.Width()) * 4, QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatioF());
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), image);
}

void TForm::resizeEvent(QResizeEvent* event) {
  TrySyncCanvasSize();
  AdoptFrame();
  QWidget::resizeEvent(event);
}

void TForm::moveEvent(QMoveEvent* event) {
  AdoptFrame();
  QWidget::moveEvent(event);
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_before_) {
    shown_before_ = true;
    FocusFirstControl();
  }
  AdoptFrame();
}

void TForm::FocusFirstControl() {
  if (focusWidget() != nullptr) return;
  for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) &&
        isAncestorOf(w)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TForm::mousePressEvent(QMouseEvent* event) { MouseDown(event, false); }

// Qt delivers the second press of a double click as a double-click event
// instead of a press; it is a press all the same.
void TForm::mouseDoubleClickEvent(QMouseEvent* event) { MouseDown(event, true); }

void TForm::MouseDown(QMouseEvent* event, bool secondOfDouble) {
  TMouseButton button;
  switch (event->button()) {
    case Qt::LeftButton:
      button = mbLeft;
      break;
    case Qt::RightButton:
      button = mbRight;
      break;
    case Qt::MiddleButton:
      button = mbMiddle;
      break;
    default:
      event->ignore();
      return;
  }
  event->accept();
  if (!OnMouseDown) return;
  const qreal ratio = devicePixelRatioF();
  const int x = ToDevicePixel(event->position().x(), ratio);
  const int y = ToDevicePixel(event->position().y(), ratio);
  const TShiftState shift = ShiftStateOf(*event, secondOfDouble);
  Application->Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
}
