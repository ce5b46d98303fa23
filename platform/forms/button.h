// A push button. Space or Enter on the focused button presses it.
#pragma once

#include <string>

#include <QPushButton>

#include "platform/forms/events.h"
#include "platform/forms/object.h"

class TButton : public QPushButton, public TObject {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
