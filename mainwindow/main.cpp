/*
 * Builds the window between starting Qt and entering its event loop.
 */
#include "mainwindow/Unit1.h"
#include "platform/forms/application.h"

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
}
