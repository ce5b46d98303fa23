// The real executable in a real X server: presses, typing, "Change", "Save"
// and the error box, checked on the file's bytes and on a screenshot.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs a command line through the shell with a time limit and returns what
// it printed; the exit status goes to *status.
std::string Shell(const std::string& command, int* status = nullptr) {
  // The limit of 20 seconds covers a command that never returns, such as a search that waits for a
  // window. Since `timeout` starts a program and not a shell assignment, callers set DISPLAY
  // through `env`.
  const std::string line = "timeout 20 " + command;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

// Strips the end only. Line breaks between several window ids stay, so callers cut at the first
// one themselves.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

struct TImage {
  int W = 0, H = 0;
  std::vector<std::uint8_t> Rgb;
  // Packs a pixel as 0xRRGGBB, the form of kRed and kBlack. Rows lie one after another, three
  // bytes a pixel: with W = 680, (5, 3) starts at byte (3 * 680 + 5) * 3 = 6135. There is no range
  // check, so x and y must lie inside the image.
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 3;
    return (std::uint32_t(Rgb[i]) << 16) | (std::uint32_t(Rgb[i + 1]) << 8) | Rgb[i + 2];
  }
};

// A binary PPM with 8-bit samples, as ImageMagick writes it.
bool ParsePpm(const std::string& data, TImage& image) {
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.W >> image.H >> maxval;
  if (magic == "P6" && maxval == 255 && image.W > 0 && image.H > 0 && image.W < 10000 && image.H < 10000) {
    // Exactly one whitespace byte parts the header from the samples. Skipping more would eat
    // samples that happen to equal a blank or a line break.
    in.get();
    image.Rgb.resize(std::size_t(image.W) * std::size_t(image.H) * 3);
    in.read(reinterpret_cast<char*>(image.Rgb.data()), std::streamsize(image.Rgb.size()));
    if (in.gcount() == std::streamsize(image.Rgb.size())) return true;
  }
  // A bad header or short data leaves W at 0, which ShotWhen takes as no picture yet.
  image = TImage{};
  return false;
}

// Starts argv[0], which must be a path because execv does not search PATH, and returns its pid, or
// -1 if the fork failed. The child leaves through _exit so that it never runs the test program's
// own exit handlers.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& display,
            int out_fd = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that crashed
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    // With scaling on, a point in the form would no longer be one pixel of the screenshot, and the
    // coordinates in the tests would miss.
    unsetenv("QT_SCALE_FACTOR");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!dir.empty()) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    if (out_fd >= 0) dup2(out_fd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Asks first, waits about a second (50 times 20 ms), then kills and reaps. The guard matters: kill
// with 0 or -1 would signal the whole process group or every process it may reach.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

constexpr std::uint32_t kRed = 0xFF0000, kBlack = 0x000000;

// Gives each test its own directory, X server and running program. The order in SetUp is fixed:
// display_ must be known before the program starts or Xdo is called, and window_ can be found only
// once the program shows its form.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/gridsnap-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;

    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl(XVFB_EXE, XVFB_EXE, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    xvfb_ = pid;
    // With the parent's write end closed, a server that dies early ends the poll at once and the
    // read gives 0 bytes, instead of using up the 15 seconds.
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 15000), 0) << "Xvfb did not start";
    char buf[32] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    display_ = ":" + Trim(buf);

    app_ = Spawn({GRIDSNAP_EXE}, dir_, display_);
    // The anchors make the title match exactly, and --sync waits for the window to appear, within
    // the time limit of Shell.
    window_ = Trim(Xdo("search --sync --onlyvisible --name '^Form1$'"));
    ASSERT_FALSE(window_.empty()) << "the window did not appear";
    window_ = window_.substr(0, window_.find('\n'));
    std::this_thread::sleep_for(300ms);  // first paint
  }

  // Runs even when SetUp fails halfway; pids still at -1 are skipped by Stop. The program goes
  // before the server it is connected to.
  void TearDown() override {
    Stop(app_);
    Stop(xvfb_);
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }

  std::string Xdo(const std::string& args, int* status = nullptr) {
    return Shell("env DISPLAY=" + display_ + " " XDOTOOL_EXE " " + args, status);
  }

  // A press in client coordinates of the form.
  void Press(int x, int y, int button = 1, const std::string& modifier = "") {
    Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    if (!modifier.empty()) Xdo("keydown " + modifier);
    Xdo("click " + std::to_string(button));
    if (!modifier.empty()) Xdo("keyup " + modifier);
    std::this_thread::sleep_for(100ms);
  }

  // Replaces whatever the box held. The text is put between single quotes on a shell line, so it
  // must not contain one.
  void TypeInto(int x, int y, const std::string& text) {
    Press(x, y);
    Xdo("key ctrl+a BackSpace");
    Xdo("type --delay 5 '" + text + "'");
    std::this_thread::sleep_for(100ms);
  }

  TImage Shot(const std::string& window) {
    TImage image;
    const std::string ppm = Shell("env DISPLAY=" + display_ + " " IMPORT_EXE " -window " + window + " -depth 8 ppm:-");
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
    // failure the caller gets an empty image.
    EXPECT_TRUE(ParsePpm(ppm, image)) << "no screenshot";
    return image;
  }

  // The program answers in its own time, the more so on a busy machine: wait
  // for the picture or the file to come right, then check it in full.
  TImage ShotWhen(const std::string& window, const std::function<bool(const TImage&)>& ready) {
    TImage image;
    // Up to 100 tries with 100 ms between them. The last picture is returned even if it never came
    // right, so the caller's own checks show what differs.
    for (int i = 0; i < 100; ++i) {
      image = Shot(window);
      if (image.W > 0 && ready(image)) break;
      std::this_thread::sleep_for(100ms);
    }
    return image;
  }

  std::string FileWhen(const std::string& name, const std::string& expected) {
    std::string content = "<missing>";
    for (int i = 0; i < 100 && content != expected; ++i) {
      // Binary mode keeps CR LF as written. A file caught half written differs from the expected
      // text and is read again.
      std::ifstream in(dir_ + "/" + name, std::ios::binary);
      if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        content = ss.str();
      }
      if (content != expected) std::this_thread::sleep_for(100ms);
    }
    return content;
  }

  bool WindowGone(const std::string& name) {
    for (int i = 0; i < 50; ++i) {
      int status = 0;
      Xdo("search --onlyvisible --name '" + name + "'", &status);
      // A search that matches nothing ends with a non-zero status, which is the sign awaited here.
      if (status != 0) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  std::string dir_, display_, window_;
  pid_t xvfb_ = -1, app_ = -1;
};

}  // namespace

TEST_F(EndToEnd, PressesSaveAndRescaleOnScreen) {
  {
    const TImage start = ShotWhen(window_, [](const TImage& i) { return i.At(5, 3) == kRed; });
    ASSERT_GE(start.W, 680);
    ASSERT_GE(start.H, 441);
    const std::uint32_t face = start.At(1, 1);
    EXPECT_NE(face, kRed);
    EXPECT_EQ(start.At(0, 0), face);
    for (int i = 5; i < 400; i += 5) {
      EXPECT_EQ(start.At(i, 3), kRed) << i;
      EXPECT_EQ(start.At(3, i), kRed) << i;
      // Columns 3, 8, 13 and so on, in row 2, lie between the lines, so they must show the
      // background.
      EXPECT_EQ(start.At(i - 2, 2), face) << i;
    }
  }

  Press(23, 41, 1);              // vertex (4, 8), drawn at (20, 40)
  Press(103, 44, 3);             // right button: (20, 8)
  Press(104, 83, 2, "shift");    // middle with shift: (20, 16)
  {
    // The last segment runs from (100, 40) to (100, 80) and leaves out its end, so (100, 79) is
    // its final pixel. Once that is black, the whole polyline has been drawn.
    const TImage shot = ShotWhen(window_, [](const TImage& i) { return i.At(100, 79) == kBlack; });
    for (int x = 20; x <= 100; ++x) EXPECT_EQ(shot.At(x, 40), kBlack) << x;
    for (int y = 40; y < 80; ++y) EXPECT_EQ(shot.At(100, y), kBlack) << y;
    EXPECT_EQ(shot.At(100, 80), kRed);  // the end pixel is left out
    EXPECT_EQ(shot.At(19, 40), kRed);
  }

  TypeInto(60, 410, "points.txt");  // the file name box
  Press(237, 412);                  // "Save"
  EXPECT_EQ(FileWhen("points.txt", "3\r\n4 8\r\n20 8\r\n20 16\r\n"), "3\r\n4 8\r\n20 8\r\n20 16\r\n");

  TypeInto(500, 410, "10");  // the step box
  Press(613, 412);           // "Change"
  {
    // Vertices are kept in grid units, so (20, 16) moves from (100, 80) to (200, 160) at step 10,
    // and the last black pixel is (200, 159).
    const TImage shot = ShotWhen(window_, [](const TImage& i) { return i.At(200, 159) == kBlack; });
    EXPECT_EQ(shot.At(5, 3), shot.At(1, 1));  // no line at 5 any more
    EXPECT_EQ(shot.At(10, 3), kRed);
    for (int x = 40; x <= 200; ++x) EXPECT_EQ(shot.At(x, 80), kBlack) << x;
    for (int y = 80; y < 160; ++y) EXPECT_EQ(shot.At(200, y), kBlack) << y;
  }
}

TEST_F(EndToEnd, RefusedStepIsReportedInABox) {
  // The trailing space is part of the input; the test above has "10" accepted without one.
  TypeInto(500, 410, "12 ");
  Press(613, 412);  // "Change"
  const std::string box = Trim(Xdo("search --sync --onlyvisible --name '^gridsnap$'"));
  ASSERT_FALSE(box.empty()) << "no error box";
  const TImage shot = Shot(box.substr(0, box.find('\n')));
  EXPECT_GT(shot.W, 50);
  Xdo("key Return");
  EXPECT_TRUE(WindowGone("^gridsnap$")) << "the box is still open";
  // The grid is still at 5.
  const TImage after = Shot(window_);
  // Column 5 and row 3 are no multiples of 12, so red here shows that the old step still holds.
  EXPECT_EQ(after.At(5, 3), kRed);
}
