// A form: a top-level window whose client area is the picture on its canvas.
//
// The canvas is the form's back buffer, in device pixels, sized to the client
// area. A paint request from the window system runs OnPaint and then copies
// the buffer to the screen; a handler that draws on the canvas has its picture
// copied to the screen as soon as it returns, without OnPaint running again.
//
// Left, Top, Width and Height are the outer bounds, frame and caption
// included, in logical pixels. Where the window system draws no frame, the
// form keeps a classic frame of its own so that its outer size is still
// larger than its client area.
#pragma once

#include <string>

#include <QMargins>
#include <QRect>
#include <QWidget>

#include "platform/canvas/canvas.h"
#include "platform/canvas/color.h"
#include "platform/forms/events.h"
#include "platform/forms/object.h"

class TForm : public QWidget, public TObject {
  Q_OBJECT
  // The form description sets the outer bounds and the font's height through
  // these.
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(int FontPixelSize READ FontPixelSize WRITE SetFontPixelSize)

 public:
  // The frame assumed where the window system draws none: 8 pixels at the
  // sides and the bottom, a 31-pixel caption on top.
  static constexpr QMargins ClassicFrame{8, 31, 8, 8};

  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  // The outer size in the canvas's device pixels.
  int DeviceWidth() const;
  int DeviceHeight() const;

  // The client area in canvas pixels: (0, 0, canvas width, canvas height).
  TRect ClientRect();

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  int FontPixelSize() const;
  void SetFontPixelSize(int pixels);

  // The drawing surface. Using it from a handler marks the form as drawn on,
  // so the picture reaches the screen when the handler returns.
  TCanvas& Canvas();

  TNotifyEvent OnCreate;
  TMouseEvent OnMouseDown;
  TNotifyEvent OnPaint;

  // Copies the canvas to the screen now if it was drawn on since the last
  // copy. TApplication calls this after every handler.
  void ShowDrawing();

  // The frame around the client area: the window system's, or ClassicFrame.
  QMargins Frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
  };

  void MouseDown(QMouseEvent* event, bool secondOfDouble);
  void SyncCanvasSize();
  bool TrySyncCanvasSize();
  void AdoptFrame();
  void FocusFirstControl();

  TCanvas canvas_;
  TColor color_ = clBtnFace;
  TBounds bounds_;         // as last set, outer
  QMargins frame_;         // the frame bounds_ was applied with
  QSize placed_size_;      // the client size bounds_ gave
  bool drawn_ = false;     // the canvas was used since it was last shown
  bool stale_ = true;      // the canvas holds no picture of the current size
  bool painting_ = false;  // inside paintEvent
  bool blit_only_ = false;
  bool shown_before_ = false;
};
