// A long random session on the real window: presses anywhere on it, the
// controls included, double clicks, texts typed into both boxes, every
// button, saves into good and failing targets, and resizes from 1 x 1 up to
// 4K. A small model of the figure follows along, and after every event the
// window must agree with it: the same vertices and step, the count within
// 0..100, the step never 0, exactly the error reports the event should give
// (each with one of the program's own messages), and every save that
// succeeds reads back as the figure at that moment.
//
// The run is seeded. A failure names the seed and the event; set
// GRIDSNAP_SESSION_SEED to replay it (and GRIDSNAP_SESSION_EVENTS to run
// longer or shorter).
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "mainwindow/Unit1.h"
#include "platform/forms/application.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/strtoint.h"

namespace {

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The figure as the events so far should have left it.
struct TModel {
  int Step = 5;
  std::vector<std::pair<std::int32_t, std::int32_t>> Vertices;

  void Press(int x, int y) {
    if (Vertices.size() < 100) Vertices.emplace_back(x / Step, y / Step);
  }

  // The point file's bytes, written out by hand.
  std::string FileBytes() const {
    std::string s = std::to_string(Vertices.size()) + "\r\n";
    for (const auto& [x, y] : Vertices) s += std::to_string(x) + " " + std::to_string(y) + "\r\n";
    return s;
  }
};

// What a save to a target should give.
enum class TTarget {
  Good,           // a file in the session's folder: must succeed
  MissingFolder,  // "Invalid filename."
  Directory,      // "File access denied."
  DiskFull,       // /dev/full: "Disk full."
  Random,         // a random name in the session's folder: success or any I/O error
};

bool IsIoMessage(const std::string& text) {
  for (const char* fixed : {"File not found.", "Invalid filename.", "Too many open files.", "File access denied.",
                            "Read beyond end of file.", "Disk full.", "Invalid numeric input."})
    if (text == fixed) return true;
  const std::string prefix = "I/O error ";
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() < prefix.size() + 2 || text.back() != '.')
    return false;
  for (std::size_t i = prefix.size(); i + 1 < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// A right press on an edit box opens its context menu, which waits for the
// user; close it as soon as it is up.
void DismissPopupSoon() {
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
}

class TSession {
 public:
  explicit TSession(std::uint64_t seed) : seed_(seed), rng_(seed) {}

  void SetUp() {
    ASSERT_TRUE(folder_.isValid());
    dir_ = folder_.path().toStdString();
    Application->ErrorBox = [this](const TErrorReport& report) { reports_.push_back(report); };
    Application->CreateForm(Form1);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    QApplication::processEvents();
    // An empty name would write to standard output; the session starts with
    // a file of its own and only ever types names of files.
    target_ = TTarget::Good;
    Type(Form1->Edit1, dir_ + "/points1.txt");
  }

  void TearDown() {
    delete Form1;
    Form1 = nullptr;
    Application->ErrorBox = &TApplication::ShowErrorBox;
  }

  // Runs `events` events; stops at the first disagreement.
  void Run(std::uint64_t events) {
    for (event_ = 0; event_ < events; ++event_) {
      reports_.clear();
      expected_.clear();
      maybe_twice_ = false;
      save_ = std::nullopt;
      OneEvent();
      QApplication::processEvents();
      if (!Check()) return;
      if (model_.Vertices.size() == MaxPoints) ++full_;
    }
  }

  std::uint64_t Events() const { return event_; }
  std::uint64_t Saves() const { return saves_; }
  std::uint64_t Failures() const { return failed_saves_; }
  std::uint64_t FullEvents() const { return full_; }

 private:
  struct TSave {
    TTarget Target;
    std::string Name;
  };

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  void Log(const std::string& what) {
    // Built up step by step: GCC 12 warns wrongly (-Wrestrict) on
    // "literal" + std::string temporaries at -O2.
    std::string line = "#";
    line += std::to_string(event_);
    line += ' ';
    line += what;
    history_.push_back(std::move(line));
    if (history_.size() > 12) history_.pop_front();
  }

  void OneEvent() {
    // "Reset" is rare, so that the figure often fills up to its last slot
    // and the presses beyond it are tried.
    const int roll = Uniform(0, 999);
    if (roll < 450) return Press();
    if (roll < 600) return TypeStep();
    if (roll < 700) return TypeFileName();
    if (roll < 820) return ClickButton(Form1->Button2);
    if (roll < 825) return ClickButton(Form1->Button3);
    if (roll < 960) return ClickButton(Form1->Button1);
    return Resize();
  }

  // Most presses land anywhere on the client area, some aim at a control.
  void Press() {
    const int w = Form1->width(), h = Form1->height();
    QPoint at(Uniform(0, w - 1), Uniform(0, h - 1));
    if (Chance(0.3)) {
      const QRect target = Controls()[std::size_t(Uniform(0, 4))]->geometry() & QRect(0, 0, w, h);
      if (!target.isEmpty())
        at = QPoint(Uniform(target.left(), target.right()), Uniform(target.top(), target.bottom()));
    } else if (Chance(0.1)) {
      at = QPoint(Chance(0.5) ? 0 : w - 1, Chance(0.5) ? 0 : h - 1);
    }
    const Qt::MouseButton button =
        Chance(0.7) ? Qt::LeftButton : (Chance(0.5) ? Qt::RightButton : Qt::MiddleButton);
    Qt::KeyboardModifiers keys;
    if (Chance(0.1)) keys |= Qt::ShiftModifier;
    if (Chance(0.1)) keys |= Qt::ControlModifier;
    if (Chance(0.05)) keys |= Qt::AltModifier;
    const bool twice = Chance(0.15);
    Log(std::string(twice ? "double " : "") + "press " + std::to_string(int(button)) + " at " +
        std::to_string(at.x()) + "," + std::to_string(at.y()) + " in " + std::to_string(w) + "x" +
        std::to_string(h));

    QWidget* control = nullptr;
    for (QWidget* c : Controls())
      if (c->geometry().contains(at)) control = c;
    if (!control) {
      Model().Press(at.x(), at.y());
      if (twice) Model().Press(at.x(), at.y());
    } else if (button == Qt::LeftButton) {
      // A double click on a button presses it once or twice; each of its
      // handlers gives the same result both times.
      if (auto* b = qobject_cast<TButton*>(control)) ExpectClick(b);
      maybe_twice_ = twice;
    }

    if (button != Qt::LeftButton) DismissPopupSoon();
    Mouse(at, button, keys, twice);
  }

  // A press and release (twice for a double click) as the window system
  // delivers them. QTest's own functions would take (0, 0) for "the middle
  // of the window", and the corner is the first place a press can land.
  static void Mouse(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers keys, bool twice) {
    QWindow* window = Form1->windowHandle();
    const QPointF local(at), global = window->mapToGlobal(local);
    int& time = QTest::lastMouseTimestamp;
    time += 20;
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      qt_handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress, keys, time);
      qt_handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease, keys, time);
    }
    time += QTest::mouseDoubleClickInterval;  // the next press starts no double click
    QApplication::processEvents();
  }

  void ClickButton(TButton* button) {
    // A window made smaller than the row of controls hides them; the
    // window system delivers no press outside the window.
    const QPoint at = button->geometry().center();
    if (!Form1->rect().contains(at)) return Log("click " + button->Caption() + ": out of sight");
    Log("click " + button->Caption());
    ExpectClick(button);
    Mouse(at, Qt::LeftButton, Qt::NoModifier, false);
  }

  void ExpectClick(TButton* button) {
    if (button == Form1->Button3) {
      Model().Vertices.clear();
    } else if (button == Form1->Button2) {
      const std::string text = Form1->Edit2->Text();
      try {
        const std::int32_t step = StrToInt(text);
        if (step == 0)
          expected_.push_back("'" + text + "' is not a valid grid step.");
        else
          Model().Step = step;
      } catch (const EConvertError&) {
        expected_.push_back("'" + text + "' is not a valid integer value.");
      }
    } else if (button == Form1->Button1) {
      save_ = TSave{target_, Form1->Edit1->Text()};
      switch (target_) {
        case TTarget::MissingFolder: expected_.push_back("Invalid filename."); break;
        case TTarget::Directory: expected_.push_back("File access denied."); break;
        case TTarget::DiskFull: expected_.push_back("Disk full."); break;
        case TTarget::Good:
        case TTarget::Random: break;
      }
    }
  }

  std::string RandomText(int max_len, const std::string& alphabet) {
    std::string s;
    for (int n = Uniform(0, max_len); n > 0; --n) s += alphabet[std::size_t(Uniform(0, int(alphabet.size()) - 1))];
    return s;
  }

  // Typed text holds no control characters: those are keys, not text.
  std::string RandomBytes(int max_len) {
    std::string s;
    for (int n = Uniform(0, max_len); n > 0; --n) {
      const int c = Uniform(32, 126);
      s += char(c);
    }
    return s;
  }

  std::string StepText() {
    const std::string digits = "0123456789", hex = "0123456789abcdefABCDEF";
    const std::string blanks(std::size_t(Chance(0.2) ? Uniform(1, 3) : 0), ' ');
    const std::string sign = Chance(0.3) ? (Chance(0.5) ? "-" : "+") : "";
    switch (Uniform(0, 9)) {
      case 0: return blanks + sign + std::to_string(Uniform(1, 40));
      case 1: return blanks + sign + std::to_string(Uniform(1, 40)) + (Chance(0.5) ? " " : "");
      case 2: {
        const char* prefixes[] = {"$", "x", "X", "0x", "0X"};
        return blanks + sign + prefixes[Uniform(0, 4)] + RandomText(9, hex);
      }
      case 3: return blanks + sign + "1" + RandomText(30, digits);  // huge
      case 4: return Chance(0.5) ? "0" : blanks + sign + "0";
      case 5: return "-" + std::to_string(Uniform(1, 2000000000));
      case 6: return std::to_string(Uniform(41, 2000000000));
      case 7: return RandomBytes(12);
      case 8: return blanks;
      default: return blanks + sign + std::to_string(Uniform(1, 12));
    }
  }

  void Type(TEdit* edit, const std::string& text) {
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
    typed_ = text;
    typed_into_ = edit;
  }

  void TypeStep() {
    const std::string text = StepText();
    Log("type step '" + text + "'");
    Type(Form1->Edit2, text);
  }

  void TypeFileName() {
    const int roll = Uniform(0, 9);
    std::string name;
    if (roll < 5) {
      target_ = TTarget::Good;
      name = dir_ + "/points" + std::to_string(Uniform(1, 3)) + ".txt";
    } else if (roll < 6) {
      target_ = TTarget::MissingFolder;
      name = dir_ + "/no-such-folder/points.txt";
    } else if (roll < 7) {
      target_ = TTarget::Directory;
      name = dir_;
    } else if (roll < 8) {
      target_ = TTarget::DiskFull;
      name = "/dev/full";
    } else {
      target_ = TTarget::Random;
      std::string leaf;
      for (char c : RandomBytes(40))
        if (c != '/') leaf += c;
      name = dir_ + "/" + leaf;
    }
    Log("type file name '" + name + "'");
    Type(Form1->Edit1, name);
  }

  void Resize() {
    int w, h;
    if (Chance(0.06)) {
      w = Uniform(1920, 3840);
      h = Uniform(1080, 2160);
    } else if (Chance(0.2)) {
      w = Uniform(1, 8);
      h = Uniform(1, 8);
    } else if (Chance(0.5)) {
      w = Uniform(1, 900);
      h = Uniform(1, 600);
    } else {  // tall enough to show the row of controls
      w = Uniform(660, 1200);
      h = Uniform(430, 800);
    }
    Log("resize " + std::to_string(w) + "x" + std::to_string(h));
    Form1->resize(w, h);
  }

  static std::vector<QWidget*> Controls() {
    return {Form1->Edit1, Form1->Button1, Form1->Button3, Form1->Edit2, Form1->Button2};
  }

  TModel& Model() { return model_; }

  bool Fail(const std::string& what) {
    std::ostringstream out;
    out << "random session failed at event " << event_ << " with seed " << seed_
        << " (replay with GRIDSNAP_SESSION_SEED=" << seed_ << "): " << what << "\nlast events:";
    for (const std::string& h : history_) out << "\n  " << h;
    ADD_FAILURE() << out.str();
    return false;
  }

  bool Check() {
    const TFigure& f = Form1->Figure;
    if (f.PointCount < 0 || f.PointCount > MaxPoints) return Fail("PointCount " + std::to_string(f.PointCount));
    if (f.GridStep == 0) return Fail("GridStep is 0");
    if (f.GridStep != model_.Step)
      return Fail("GridStep " + std::to_string(f.GridStep) + ", expected " + std::to_string(model_.Step));
    if (std::size_t(f.PointCount) != model_.Vertices.size())
      return Fail("PointCount " + std::to_string(f.PointCount) + ", expected " +
                  std::to_string(model_.Vertices.size()));
    for (int i = 1; i <= f.PointCount; ++i) {
      const auto [x, y] = model_.Vertices[std::size_t(i - 1)];
      if (f.PointX[i] != x || f.PointY[i] != y)
        return Fail("vertex " + std::to_string(i) + " is " + std::to_string(f.PointX[i]) + "," +
                    std::to_string(f.PointY[i]) + ", expected " + std::to_string(x) + "," + std::to_string(y));
    }
    if (typed_into_ && typed_into_->Text() != typed_) return Fail("the box holds '" + typed_into_->Text() + "'");
    typed_into_ = nullptr;

    for (const TErrorReport& r : reports_) {
      if (r.Title != Application->Title) return Fail("report titled '" + r.Title + "'");
      if (save_ && !IsIoMessage(r.Text)) return Fail("save reported '" + r.Text + "'");
    }
    if (save_ && save_->Target == TTarget::Random) {
      // A random name may be refused for many reasons, but only with the
      // run time's own texts, and at most once a press.
      if (reports_.size() > (maybe_twice_ ? 2u : 1u)) return Fail("more reports than presses");
      expected_.assign(reports_.size(), reports_.empty() ? "" : reports_.front().Text);
    }
    const std::size_t n = expected_.size();
    const bool countOk = reports_.size() == n || (maybe_twice_ && reports_.size() == 2 * n);
    if (!countOk) {
      std::string got;
      for (const TErrorReport& r : reports_) got += " '" + r.Text + "'";
      return Fail(std::to_string(reports_.size()) + " reports:" + got + "; expected " + std::to_string(n) +
                  (n ? " '" + expected_.front() + "'" : ""));
    }
    for (std::size_t i = 0; i < reports_.size(); ++i)
      if (reports_[i].Text != expected_[i % n]) return Fail("report '" + reports_[i].Text + "', expected '" + expected_[i % n] + "'");

    if (save_) {
      if (reports_.empty()) {
        ++saves_;
        const std::string bytes = ReadBytes(save_->Name);
        if (bytes != model_.FileBytes()) return Fail("saved file holds '" + bytes + "'");
      } else {
        ++failed_saves_;
      }
    }
    return true;
  }

  std::uint64_t seed_;
  std::mt19937_64 rng_;
  QTemporaryDir folder_;
  std::string dir_;
  std::uint64_t event_ = 0;
  std::vector<TErrorReport> reports_;
  std::vector<std::string> expected_;
  bool maybe_twice_ = false;
  std::optional<TSave> save_;
  TTarget target_ = TTarget::Good;
  std::string typed_;
  TEdit* typed_into_ = nullptr;
  TModel model_;
  std::deque<std::string> history_;
  std::uint64_t saves_ = 0, failed_saves_ = 0, full_ = 0;
};

TEST(RandomSession, KeepsTheFigureWholeAndEverySaveExact) {
  const std::uint64_t seed = EnvNumber("GRIDSNAP_SESSION_SEED", std::random_device{}());
  const std::uint64_t events = EnvNumber("GRIDSNAP_SESSION_EVENTS", 10000);
  RecordProperty("seed", std::to_string(seed));
  TSession session(seed);
  session.SetUp();
  if (!testing::Test::HasFatalFailure()) session.Run(events);
  session.TearDown();
  std::printf("random session: seed %llu, %llu events, %llu saves read back, %llu refused, %llu with the figure full\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(session.Events()),
              static_cast<unsigned long long>(session.Saves()), static_cast<unsigned long long>(session.Failures()),
              static_cast<unsigned long long>(session.FullEvents()));
}

}  // namespace
