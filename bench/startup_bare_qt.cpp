// The peer for start-up: a bare Qt Widgets window of the same client size
// with the same five controls at the same places, doing nothing else.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "bench/firstpaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(680, 441);
  auto* edit1 = new QLineEdit(&window);
  edit1->setGeometry(8, 400, 169, 21);
  auto* button1 = new QPushButton(QStringLiteral("Save"), &window);
  button1->setGeometry(200, 400, 75, 25);
  auto* edit2 = new QLineEdit(&window);
  edit2->setGeometry(448, 400, 105, 21);
  auto* button2 = new QPushButton(QStringLiteral("Change"), &window);
  button2->setGeometry(576, 400, 75, 25);
  auto* button3 = new QPushButton(QStringLiteral("Reset"), &window);
  button3->setGeometry(304, 400, 73, 25);
  ExitAfterFirstPaint(&window);
  window.show();
  return app.exec();
}
