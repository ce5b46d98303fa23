#include "platform/forms/edit.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  // A press the edit box does not use must not reach the form as a press on
  // the form.
  setAttribute(Qt::WA_NoMousePropagation);
}

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(const std::string& text) { setText(QString::fromStdString(text)); }
