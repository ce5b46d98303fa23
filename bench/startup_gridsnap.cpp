// The program's own start (mainwindow/main.cpp), with only the first-paint
// probe added between creating the form and running the message loop.
#include "bench/firstpaint.h"
#include "mainwindow/Unit1.h"
#include "platform/forms/application.h"

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  ExitAfterFirstPaint(Form1);
  Application->Run();
}
