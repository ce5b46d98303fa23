#include "platform/forms/button.h"

#include <QKeyEvent>

#include "platform/forms/application.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  // QPushButton passes right and middle presses on to its parent, which
  // would count them as presses on the form.
  setAttribute(Qt::WA_NoMousePropagation);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) Application->Dispatch([this] { OnClick(this); });
  });
}

std::string TButton::Caption() const { return text().toStdString(); }

void TButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

void TButton::keyPressEvent(QKeyEvent* event) {
  // Outside a dialog QPushButton only reacts to Space; Enter presses the
  // focused button too, as users of this program expect.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}
