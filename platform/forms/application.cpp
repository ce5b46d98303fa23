/*
 * Owns the Qt application and its forms, and keeps exceptions thrown by event handlers out of Qt's
 * event loop. Initialize builds the QApplication, Run shows the main form and blocks in the loop,
 * and Finalize destroys the forms and then Qt. Handlers go through Dispatch, which turns an
 * exception into a message and hands it to ShowException, and from there to the replaceable
 * ErrorBox.
 */
#include "platform/forms/application.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

#include <QApplication>
#include <QColor>
#include <QMessageBox>
#include <QMetaObject>
#include <QPalette>
#include <QString>

#include "platform/canvas/color.h"
#include "platform/forms/form.h"
#include "platform/runtime/exceptions.h"

namespace {

constexpr const char* kOutOfMemory = "Out of memory";
constexpr const char* kUnexpectedError = "The operation failed because of an internal error";

TApplication instance;

// Qt wants the command line to pick up its own options (-platform and the
// like). The program reads the process's, so that main needs no arguments.
std::vector<std::string> ReadCommandLine() {
  std::vector<std::string> arguments;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string::size_type start = 0;
  // Each argument ends in a zero byte, so "a\0\0b\0" gives "a", "" and "b": empty arguments keep
  // their place.
  while (start < all.size()) {
    std::string::size_type end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

TColor ToColor(const QColor& color) {
  return RGBColor(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                  static_cast<std::uint8_t>(color.blue()));
}

}  // namespace

TApplication* const Application = &instance;

// Cuts at the first dot of the file name, not the last: "/opt/myTOOL.v2.bin" becomes "myTOOL",
// then "mytool". The first character keeps its case, and a surrogate pair counts as one character
// so that it is not split.
std::string ApplicationTitle(const std::string& executablePath) {
  QString name = QString::fromStdString(executablePath);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return {};
  const qsizetype first = (name.size() > 1 && name.at(0).isHighSurrogate()) ? 2 : 1;
  return (name.left(first) + name.mid(first).toLower()).toStdString();
}

// Compares the last byte with '.': "Out of memory" gains a full stop, while "Done." and "Stop!"
// stay as they are. The unsigned cast makes the bytes of non-ASCII UTF-8 letters count as greater.
std::string ErrorReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void Beep() { QApplication::beep(); }

TApplication::TApplication() : ErrorBox(&TApplication::ShowErrorBox) {}

TApplication::~TApplication() { Finalize(); }

void TApplication::Initialize() {
  if (qt_) return;
  arguments_ = ReadCommandLine();
  if (arguments_.empty()) arguments_.emplace_back("gridsnap");
  // These pointers lead into the strings of arguments_, and QApplication keeps using argc_ and
  // argv_, so none of them may change while qt_ lives.
  argv_.clear();
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(arguments_.size());
  qt_ = std::make_unique<QApplication>(argc_, argv_.data());

  QString path = QCoreApplication::applicationFilePath();
  if (path.isEmpty()) path = QString::fromStdString(arguments_.front());
  Title = ApplicationTitle(path.toStdString());
  clBtnFace = ToColor(QApplication::palette().color(QPalette::Active, QPalette::Button));
}

void TApplication::Run() {
  if (qt_ && main_form_ != nullptr) {
    main_form_->show();
    qt_->exec();
  }
  Finalize();
}

// Widgets must be gone before the QApplication is. The destructor's call after Run finds no forms
// and a null qt_, and does nothing.
void TApplication::Finalize() {
  while (!forms_.empty()) delete forms_.back();  // each removes itself
  main_form_ = nullptr;
  qt_.reset();
}

void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
  if (main_form_ == nullptr) main_form_ = form;
}

void TApplication::RemoveForm(TForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  // No other form is promoted; the next one added becomes the main form.
  if (main_form_ == form) main_form_ = nullptr;
}

void TApplication::RunOnCreate(TForm* form) {
  if (form->OnCreate) Dispatch([form] { form->OnCreate(form); });
}

// Returns whether the handler finished without throwing.
bool TApplication::Dispatch(const std::function<void()>& handler, TDispatch kind) {
  bool failed = false;
  const char* fixedMessage = nullptr;
  std::string message;
  try {
    handler();
  } catch (const Exception& e) {
    failed = true;
    // Copying the text can itself run out of memory; the fixed messages are plain pointers and
    // need no allocation here.
    try {
      message = e.Message;
    } catch (...) {
      fixedMessage = kOutOfMemory;
    }
  } catch (const std::bad_alloc&) {
    failed = true;
    fixedMessage = kOutOfMemory;
  } catch (...) {
    failed = true;
    fixedMessage = kUnexpectedError;
  }

  // Runs after a failed handler too, so what it drew is shown before the error box blocks.
  if (kind == TDispatch::Input) {
    // Copying forms_ keeps the walk safe should a repaint ever close a form.
    for (TForm* form : std::vector<TForm*>(forms_)) form->ShowDrawing();
  }
  if (!failed) return true;

  try {
    std::string text = fixedMessage != nullptr ? std::string(fixedMessage) : std::move(message);
    if (kind == TDispatch::Paint && qt_) {
      // A modal box cannot open in the middle of a paint.
      QMetaObject::invokeMethod(
          qt_.get(), [this, text = std::move(text)] { ShowException(text); }, Qt::QueuedConnection);
    } else {
      ShowException(text);
    }
  } catch (...) {
    // Out of memory even for the message: there is nothing left to show it with.
  }
  return false;
}

void TApplication::ShowException(const std::string& message) {
  try {
    if (ErrorBox) ErrorBox(TErrorReport{Title, ErrorReportText(message)});
  } catch (...) {
    // The error box itself failed; the program carries on as after any error.
  }
}

void TApplication::ShowErrorBox(const TErrorReport& report) {
  // With no active window the box belongs to the main form, or to none if that is null.
  QWidget* parent = QApplication::activeWindow();
  if (parent == nullptr) parent = Application->MainForm();
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(report.Title),
                  QString::fromStdString(report.Text), QMessageBox::Ok, parent);
  // A file name may hold "<" or "&"; show the text as it is.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
