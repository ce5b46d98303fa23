// The main window driven through real events: its layout, the presses that
// add vertices and those that must not, and the three buttons' handlers.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "tests/ui/window_fixture.h"

namespace {

using MainWindowTest = WindowTest;

// Binary mode keeps each "\r\n" as two bytes, so the save tests can check line ends exactly. A
// file that cannot be opened reads as an empty string, which then fails the comparison with the
// expected content.
std::string ReadBytes(const QString& path) {
  std::ifstream file(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A right press on an edit box opens its context menu, which would wait for
// the user; close it as soon as it is up.
void DismissPopupSoon() {
  // A zero timer fires on the next pass of an event loop, and an open menu runs its own loop, so
  // the call must come before the press that opens the menu. With no popup up when it fires, it
  // does nothing.
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
}

TEST_F(MainWindowTest, StartsAsTheFormDescriptionSays) {
  EXPECT_EQ(Form1->Caption(), "Form1");
  // The outer size is the client size plus a fixed frame: 680 + 16 = 696 wide and 441 + 39 = 480
  // high.
  EXPECT_EQ(Form1->Width(), 696);
  EXPECT_EQ(Form1->Height(), 480);
  // Offscreen draws no frame, so the classic one stands around the client area.
  EXPECT_EQ(Form1->width(), 680);
  EXPECT_EQ(Form1->height(), 441);
  EXPECT_EQ(Form1->font().family(), "MS Sans Serif");
  EXPECT_EQ(Form1->font().pixelSize(), 11);
  EXPECT_EQ(Form1->Color(), clBtnFace);
  EXPECT_EQ(QColor::fromRgb(clBtnFace), QApplication::palette().color(QPalette::Button));
  EXPECT_FALSE(Form1->windowIcon().isNull());
  EXPECT_EQ(Application->MainForm(), Form1);
  EXPECT_EQ(Form1->Figure.PointCount, 0);
  // The other tests count on this starting step: until "Change" is clicked, a press at x = 23 is
  // expected to store 23 / 5 = 4.
  EXPECT_EQ(Form1->Figure.GridStep, 5);
}

TEST_F(MainWindowTest, OpensAtItsOuterPosition) {
  // The position as set, before the window system places the window.
  TForm1 hidden;
  EXPECT_EQ(hidden.Left(), 312);
  EXPECT_EQ(hidden.Top(), 148);
  // The client area starts inside the frame, 8 pixels in from the left and 31 down from the top:
  // 312 + 8 = 320 and 148 + 31 = 179. Of the 39 extra pixels in height, 8 are therefore left for
  // the bottom edge.
  EXPECT_EQ(hidden.geometry(), QRect(320, 179, 680, 441));
}

TEST_F(MainWindowTest, ControlsStandWhereTheFormDescriptionPutsThem) {
  struct Control {
    QWidget* Widget;
    QRect Geometry;
    std::string Caption;
    QString SpokenName;  // what a screen reader announces
  };
  // Listed from left to right as they stand on screen. The edit boxes start empty and have no
  // caption, so their spoken names have to be set separately, while a button is announced by its
  // caption.
  const std::vector<Control> controls = {
      {Form1->Edit1, QRect(8, 400, 169, 21), "", "Point file name"},
      {Form1->Button1, QRect(200, 400, 75, 25), "Save", "Save"},
      {Form1->Button3, QRect(304, 400, 73, 25), "Reset", "Reset"},
      {Form1->Edit2, QRect(448, 400, 105, 21), "", "Grid step"},
      {Form1->Button2, QRect(576, 400, 75, 25), "Change", "Change"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.Widget->objectName().toStdString());
    EXPECT_EQ(c.Widget->geometry(), c.Geometry);
    EXPECT_EQ(c.Widget->font().pixelSize(), 11);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(c.Widget);
    // Stops here on null, because the next check reads the name through this pointer.
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), c.SpokenName);
    if (auto* button = qobject_cast<TButton*>(c.Widget)) {
      EXPECT_EQ(button->Caption(), c.Caption);
    }
    if (auto* edit = qobject_cast<TEdit*>(c.Widget)) {
      EXPECT_EQ(edit->Text(), "");
    }
  }
  // Created in tab order, not in screen order.
  std::vector<QString> created;
  // Qt keeps children in the order they were added, so this list shows the creation order. The
  // form's other children are skipped.
  for (QObject* child : Form1->children()) {
    if (qobject_cast<TEdit*>(child) || qobject_cast<TButton*>(child)) created.push_back(child->objectName());
  }
  EXPECT_EQ(created, (std::vector<QString>{"Edit1", "Button1", "Edit2", "Button2", "Button3"}));
}

TEST_F(MainWindowTest, TabWalksTheControlsInTabOrder) {
  // QApplication::focusWidget() returns null while no window of the application is active, so the
  // walk has to wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  EXPECT_EQ(Form1->focusWidget(), Form1->Edit1);
  // Five steps starting from Edit1, the last of which wraps round to Edit1 again. "Reset" comes
  // last although it stands second among the buttons on screen.
  const std::vector<QWidget*> expected = {Form1->Button1, Form1->Edit2, Form1->Button2,
                                          Form1->Button3, Form1->Edit1};
  for (QWidget* next : expected) {
    // Sent to the window rather than to a control, so Qt delivers the key to whichever control has
    // the focus at that moment.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, EveryButtonAndModifierAddsTheSnappedVertex) {
  struct Case {
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Keys;
    QPoint At;
    int X, Y;
  };
  // Coordinates are divided by the step of 5 and rounded down, not to the nearest line: (4, 4)
  // gives (0, 0) and (5, 9) gives (1, 1). The point (679, 440) is the last pixel of the 680 by 441
  // client area and gives 679 / 5 = 135 and 440 / 5 = 88. The points keep clear of the controls,
  // which would take the press themselves.
  const std::vector<Case> cases = {
      {Qt::LeftButton, Qt::NoModifier, {23, 41}, 4, 8},
      {Qt::RightButton, Qt::NoModifier, {4, 4}, 0, 0},
      {Qt::MiddleButton, Qt::NoModifier, {5, 9}, 1, 1},
      {Qt::LeftButton, Qt::ShiftModifier, {100, 200}, 20, 40},
      {Qt::RightButton, Qt::ControlModifier, {679, 440}, 135, 88},
      {Qt::MiddleButton, Qt::AltModifier, {1, 0}, 0, 0},  // QTest takes (0, 0) as the centre
      {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, {14, 390}, 2, 78},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Press(cases[i].At, cases[i].Button, cases[i].Keys);
    // Vertices are stored from index 1, so after press i the new count is also the index of the
    // newest vertex. The assertion stops the test before an entry that was not stored is read.
    ASSERT_EQ(Form1->Figure.PointCount, int(i) + 1);
    EXPECT_EQ(Form1->Figure.PointX[int(i) + 1], cases[i].X);
    EXPECT_EQ(Form1->Figure.PointY[int(i) + 1], cases[i].Y);
  }
}

// A double click holds two presses, and each has to count exactly once: a count of 1 would mean
// the second was lost, and 3 that it was handled twice.
TEST_F(MainWindowTest, DoubleClickAddsTwoEqualVertices) {
  QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(23, 41));
  ASSERT_EQ(Form1->Figure.PointCount, 2);
  EXPECT_EQ(Form1->Figure.PointX[1], 4);
  EXPECT_EQ(Form1->Figure.PointY[1], 8);
  EXPECT_EQ(Form1->Figure.PointX[2], 4);
  EXPECT_EQ(Form1->Figure.PointY[2], 8);
}

TEST_F(MainWindowTest, PressesOnTheControlsAddNothing) {
  for (QWidget* control : std::vector<QWidget*>{Form1->Edit1, Form1->Button1, Form1->Button3,
                                                Form1->Edit2, Form1->Button2}) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      SCOPED_TRACE(control->objectName().toStdString() + " button " + std::to_string(int(button)));
      DismissPopupSoon();
      // Control geometry is relative to the form, so this point lies just inside the control in
      // window coordinates: for Edit1 at (8, 400) it is (10, 402).
      QTest::mousePress(Form1->windowHandle(), button, Qt::NoModifier, control->geometry().topLeft() + QPoint(2, 2));
      // Released away from the control, so that no button is clicked.
      QTest::mouseRelease(Form1->windowHandle(), button, Qt::NoModifier, QPoint(600, 300));
      EXPECT_EQ(Form1->Figure.PointCount, 0);
    }
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MainWindowTest, TheHundredAndFirstPressIsIgnored) {
  // Fills two rows near the top, well above the controls. The first press, at (0, 0), is moved by
  // QTest to the middle of the window, but it still adds one vertex, so the count holds.
  for (int i = 0; i < MaxPoints; ++i) Press(QPoint(5 * (i % 60), 5 * (i / 60)));
  ASSERT_EQ(Form1->Figure.PointCount, MaxPoints);
  Press(QPoint(300, 300));
  EXPECT_EQ(Form1->Figure.PointCount, MaxPoints);
  // The last accepted press has i = 99, so it lands at (5 * 39, 5 * 1) and is stored as (39, 1).
  // The extra press at (300, 300) would be (60, 60), so finding (39, 1) shows that it did not
  // overwrite the last entry.
  EXPECT_EQ(Form1->Figure.PointX[MaxPoints], 39);
  EXPECT_EQ(Form1->Figure.PointY[MaxPoints], 1);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MainWindowTest, ChangeSetsTheTypedStep) {
  struct Case {
    std::string Text;
    int Step;
  };
  // A leading blank, a sign and a "$" prefix for hexadecimal are all accepted. Each step differs
  // from the one before, so a click that changed nothing would be noticed.
  for (const Case& c : std::vector<Case>{{" 12", 12}, {"$A", 10}, {"-5", -5}, {"+7", 7}}) {
    SCOPED_TRACE(c.Text);
    Type(Form1->Edit2, c.Text);
    Click(Form1->Button2);
    EXPECT_EQ(Form1->Figure.GridStep, c.Step);
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MainWindowTest, ChangeRefusesATextThatIsNoUsableStep) {
  struct Case {
    std::string Text;
    std::string Report;
  };
  // Two kinds of refusal with different messages: text that does not parse, which includes a
  // trailing blank, and text that parses to zero in whatever spelling. The message quotes the text
  // exactly as typed.
  const std::vector<Case> cases = {
      {"12 ", "'12 ' is not a valid integer value."},
      {"", "'' is not a valid integer value."},
      {"abc", "'abc' is not a valid integer value."},
      {"0", "'0' is not a valid grid step."},
      {" 0", "' 0' is not a valid grid step."},
      {"-0", "'-0' is not a valid grid step."},
      {"$0", "'$0' is not a valid grid step."},
  };
  // One vertex is placed first, so that the checks below can show a refusal leaves the figure
  // alone as well as the step.
  Press(QPoint(23, 41));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Reports pile up over the whole test, so each case starts from an empty list to be able to
    // expect exactly one.
    reports_.clear();
    Type(Form1->Edit2, c.Text);
    Click(Form1->Button2);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].Text, c.Report);
    EXPECT_EQ(reports_[0].Title, "gridsnap_ui_tests");
    EXPECT_EQ(Form1->Figure.GridStep, 5);
    EXPECT_EQ(Form1->Figure.PointCount, 1);
    EXPECT_EQ(Form1->Figure.PointX[1], 4);
  }
}

TEST_F(MainWindowTest, ResetEmptiesTheFigureAndKeepsTheStep) {
  Type(Form1->Edit2, "10");
  Click(Form1->Button2);
  Press(QPoint(23, 41));
  Press(QPoint(60, 41));
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Figure.PointCount, 0);
  EXPECT_EQ(Form1->Figure.GridStep, 10);
  // At the kept step of 10 this gives 35 / 10 = 3 and 47 / 10 = 4. Had the reset restored 5, it
  // would give 7 and 9.
  Press(QPoint(35, 47));
  ASSERT_EQ(Form1->Figure.PointCount, 1);
  EXPECT_EQ(Form1->Figure.PointX[1], 3);
  EXPECT_EQ(Form1->Figure.PointY[1], 4);
}

TEST_F(MainWindowTest, SpaceAndEnterPressTheFocusedButton) {
  // Return is the main key and Enter the one on the keypad; Qt reports them as different keys.
  // Each pass needs the figure emptied by the pass before, since it expects a single vertex after
  // its press.
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    Press(QPoint(23, 41));
    ASSERT_EQ(Form1->Figure.PointCount, 1);
    Form1->Button3->setFocus();
    QTest::keyClick(Form1->Button3, key);
    EXPECT_EQ(Form1->Figure.PointCount, 0);
  }
}

TEST_F(MainWindowTest, SaveWritesTheFigureToTheTypedName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString empty = dir.filePath("empty.txt");
  Type(Form1->Edit1, empty.toStdString());
  Click(Form1->Button1);
  EXPECT_TRUE(reports_.empty());
  // An empty figure still writes its count line, so the file is never zero bytes long.
  EXPECT_EQ(ReadBytes(empty), "0\r\n");

  // The name is taken as typed, blanks and all.
  const QString points = dir.filePath(" points .txt");
  Press(QPoint(23, 41));
  Press(QPoint(4, 4));
  Type(Form1->Edit1, points.toStdString());
  Click(Form1->Button1);
  EXPECT_TRUE(reports_.empty());
  // The count comes first, then one line per vertex in grid units rather than pixels: (23, 41) is
  // written as "4 8".
  EXPECT_EQ(ReadBytes(points), "2\r\n4 8\r\n0 0\r\n");
}

TEST_F(MainWindowTest, SaveFailuresReachTheErrorBox) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder "missing" does not exist and saving is expected not to create it, so the file
  // cannot be opened.
  const QString missing = dir.filePath("missing/points.txt");
  Press(QPoint(23, 41));
  Type(Form1->Edit1, missing.toStdString());
  Click(Form1->Button1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].Text, "Invalid filename.");
  EXPECT_EQ(reports_[0].Title, "gridsnap_ui_tests");
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_EQ(Form1->Figure.PointCount, 1);

  // A folder where the file should be.
  reports_.clear();
  // The temporary folder itself serves as the name. It exists but cannot be opened as a file,
  // which gives a different message from the missing folder above.
  Type(Form1->Edit1, dir.path().toStdString());
  Click(Form1->Button1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].Text, "File access denied.");
}

}  // namespace
