// A one-line edit box.
#pragma once

#include <string>

#include <QLineEdit>

#include "platform/forms/object.h"

class TEdit : public QLineEdit, public TObject {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);

  // The text as typed, in UTF-8.
  std::string Text() const;
  void SetText(const std::string& text);
};
