// The application object: its title, the error box's text, and the one
// dispatch point that turns whatever a handler throws into that box.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/forms/application.h"
#include "platform/runtime/exceptions.h"

namespace {

// Checks the path from a thrown exception to the box the user sees, one stage at a time. Tables
// pin down the two text rules, the title cut from a program path and the full stop added to a
// message. The dispatch tests then put a recording lambda in the global Application's ErrorBox, so
// that reports can be read without a window opening. The last test runs the real box, so it relies
// on the fixture having put the standard handler back.
TEST(ApplicationTitleTest, IsTheFileNameCutAtItsFirstDotInLowerCaseAfterTheFirstCharacter) {
  struct Case {
    const char* Path;
    const char* Title;
  };
  // "/opt/GridSnap/GridSnap.Bin" loses its folders, then everything from the first dot, and
  // "GridSnap" becomes "Gridsnap"; ".hidden" has its dot first, so nothing is left. The Ü literal
  // is split because \x9C would otherwise take the following B and E as hex digits.
  const std::vector<Case> cases = {
      {"/usr/bin/gridsnap", "gridsnap"},
      {"/opt/GridSnap/GridSnap.Bin", "Gridsnap"},
      {"gridsnap.tar.gz", "gridsnap"},
      {"./build/ABC", "Abc"},
      {"/home/u/\xC3\x9C" "BER.x", "\xC3\x9C" "ber"},  // "ÜBER" -> "Über"
      {"/tmp/.hidden", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplicationTitle(c.Path), c.Title) << c.Path;
  EXPECT_EQ(Application->Title, "gridsnap_ui_tests");
}

TEST(ErrorReportTextTest, AddsAFullStopAfterACharacterAboveTheFullStop) {
  struct Case {
    const char* Message;
    const char* Text;
  };
  // The last byte decides: '-' (0x2D) gets no stop, '/' (0x2F) does. The ü row ends in byte 0xBC,
  // which has to compare as unsigned; as a negative char it would fall below '.'.
  const std::vector<Case> cases = {
      {"File access denied", "File access denied."},
      {"I/O error 105", "I/O error 105."},
      {"Done.", "Done."},
      {"Really!", "Really!"},  // '!' is below '.'
      {"a-", "a-"},            // '-' is below '.'
      {"path/", "path/."},     // '/' is above '.'
      {"'\xC3\xBC'x \xC3\xBC", "'\xC3\xBC'x \xC3\xBC."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorReportText(c.Message), c.Text) << c.Message;
}

class DispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    Application->ErrorBox = [this](const TErrorReport& report) { reports_.push_back(report); };
  }
  // The recording lambda holds this fixture's address, so it must not outlive the test.
  void TearDown() override { Application->ErrorBox = &TApplication::ShowErrorBox; }

  std::vector<TErrorReport> reports_;
};

TEST_F(DispatchTest, ReportsWhatAHandlerThrowsWithoutItsType) {
  struct Case {
    const char* Name;
    std::function<void()> Handler;
    const char* Text;
  };
  // std::bad_alloc is itself a std::exception, yet has its own text, so it must be told apart
  // before the general case. The runtime_error row shows that its what() text is kept from the
  // user.
  const std::vector<Case> cases = {
      {"Exception", [] { throw EConvertError("'x' is not a valid integer value"); },
       "'x' is not a valid integer value."},
      {"EInOutError", [] { throw EInOutError(5, "File access denied"); }, "File access denied."},
      {"bad_alloc", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"std::exception", [] { throw std::runtime_error("std::runtime_error in vector::at"); },
       "The operation failed because of an internal error."},
      {"not an exception", [] { throw 42; }, "The operation failed because of an internal error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    reports_.clear();
    EXPECT_FALSE(Application->Dispatch(c.Handler));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].Text, c.Text);
    EXPECT_EQ(reports_[0].Title, Application->Title);
  }
  reports_.clear();
  bool ran = false;
  EXPECT_TRUE(Application->Dispatch([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(DispatchTest, APaintHandlersErrorIsShownAfterThePaint) {
  EXPECT_FALSE(Application->Dispatch([] { throw Exception("Cannot draw"); },
                                     TApplication::TDispatch::Paint));
  // Nothing may be reported until the event loop runs again.
  EXPECT_TRUE(reports_.empty());
  QApplication::processEvents();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].Text, "Cannot draw.");
}

TEST(ErrorBoxTest, IsAModalStopBoxWithOneOkButton) {
  struct Seen {
    bool Found = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    QString Title, Text;
    bool Modal = false;
  } seen;
  // Queued before ShowException, which blocks while the modal box is up; the timer fires inside
  // the box's own event loop, notes its properties and clicks OK to let the call return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {true, box->icon(), box->standardButtons(), box->windowTitle(), box->text(), box->isModal()};
    box->button(QMessageBox::Ok)->click();
  });
  ASSERT_TRUE(Application->ErrorBox);
  Application->ShowException("Invalid filename <1> & more");
  ASSERT_TRUE(seen.Found);
  EXPECT_EQ(seen.Icon, QMessageBox::Critical);
  EXPECT_EQ(seen.Buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.Title, "gridsnap_ui_tests");
  EXPECT_EQ(seen.Text, "Invalid filename <1> & more.");
  EXPECT_TRUE(seen.Modal);
}

}  // namespace
