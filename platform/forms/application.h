// The application object: it owns Qt's application and the forms, runs the
// message loop, and is the one place where handlers are called, so that an
// exception from a handler becomes an error box instead of leaving through Qt.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class TForm;

// What the error box shows.
struct TErrorReport {
  std::string Title;
  std::string Text;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Starts Qt with the process's own command line (Qt's options only; the
  // program has none of its own), sets Title and takes clBtnFace from the
  // desktop's palette. Call once, before any form is created.
  void Initialize();

  // Creates a form of type T, stores it in `reference`, then runs its
  // OnCreate. The first form created is the main form, shown by Run.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T();
    reference = form;
    AddForm(form);
    RunOnCreate(form);
  }

  // Shows the main form and runs the message loop until it closes, then
  // destroys the forms and Qt's application.
  void Run();

  // Destroys the remaining forms and Qt's application. Run does this itself.
  void Finalize();

  enum class TDispatch {
    Input,  // a press, a click, a form's creation
    Paint,  // inside a paint request, where no box may open and nothing else is painted
  };

  // Calls `handler`, and turns anything it throws into the error box. Returns
  // false when the handler failed. After an input handler every form whose
  // canvas the handler drew on shows the new picture before this returns; the
  // error box of a paint handler opens once the paint is over.
  bool Dispatch(const std::function<void()>& handler, TDispatch kind = TDispatch::Input);

  // Shows the error box for `message`, the text an exception carried.
  void ShowException(const std::string& message);

  TForm* MainForm() const { return main_form_; }

  // The error box's title: the executable's name as Initialize found it.
  std::string Title;

  // Shows an error. Tests replace it to read what the user would be shown;
  // the default is ShowErrorBox.
  std::function<void(const TErrorReport&)> ErrorBox;

  // The real error box: modal, the stop icon, one OK button.
  static void ShowErrorBox(const TErrorReport& report);

  // Only TForm calls these.
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);

 private:
  void RunOnCreate(TForm* form);

  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> qt_;
  std::vector<TForm*> forms_;
  TForm* main_form_ = nullptr;
};

extern TApplication* const Application;

// The application title for an executable path: the file name without its
// folder, cut before its first ".", every character after the first in lower
// case ("/usr/bin/GridSnap.bin" gives "Gridsnap").
std::string ApplicationTitle(const std::string& executablePath);

// The error box's text for an exception's message: a full stop is added when
// the last character's code is above that of ".".
std::string ErrorReportText(const std::string& message);

// The desktop's warning sound.
void Beep();
