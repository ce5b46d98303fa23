/*
 * Saves figures through SavePointFile and checks the exact bytes left on disk or standard output,
 * and the errors that failing saves report. MakeFigure turns a vertex list into a figure,
 * ExpectedBytes renders the same list as text, and Outcome folds success or an exception into one
 * line to compare. Tests that change resource limits, signals, user or standard output, or that
 * might block, save in a forked child whose report comes back to the parent. TLockHolder is a
 * second process that keeps a file locked while the test saves to it.
 */
#include "pointfile/pointfile.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/runtime/testsupport.h"

namespace {

using TVertices = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Slots count from 1, so the first vertex goes to PointX[1] and PointY[1], and slot 0 stays as
// TFigure sets it. The slots are filled directly, not through AddPoint, so the numbers reach the
// save unsnapped. The length is not checked here: callers must pass at most MaxPoints vertices.
TFigure MakeFigure(const TVertices& vertices, std::int32_t step = 5) {
  TFigure figure;
  figure.GridStep = step;
  figure.PointCount = static_cast<std::int32_t>(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    figure.PointX[static_cast<int>(i) + 1] = vertices[i].first;
    figure.PointY[static_cast<int>(i) + 1] = vertices[i].second;
  }
  return figure;
}

// A full figure whose numbers take every width from 1 to 11 characters, on
// both sides of zero, the 32-bit limits included.
TVertices FullFigure() {
  const std::int32_t samples[] = {0,          1,          -1,          9,          -9,         10,
                                  -10,        99,         -100,        12345,      -54321,     999999,
                                  -1000000,   12345678,   -87654321,   999999999,  -1000000000, 2147483647,
                                  INT32_MIN,  2147483646, -2147483647, 7};
  const std::size_t n = std::size(samples);
  TVertices vertices;
  // x walks the 22 samples in order, while y starts at the fourth and strides by 7. Since 7 and 22
  // share no factor, y also works through all the samples before repeating, and the two never pick
  // the same one for a vertex: i = 0 gives (0, 9), i = 1 gives (1, -54321).
  for (std::size_t i = 0; i < static_cast<std::size_t>(MaxPoints); ++i)
    vertices.emplace_back(samples[i % n], samples[(i * 7 + 3) % n]);
  return vertices;
}

// Builds the expected text without the code under test: the count, then one line per vertex, each
// ended by CR LF. The list {{4, 8}} gives "1\r\n4 8\r\n", and an empty list gives just "0\r\n".
std::string ExpectedBytes(const TVertices& vertices) {
  std::string bytes = std::to_string(vertices.size()) + "\r\n";
  for (const auto& [x, y] : vertices) bytes += std::to_string(x) + " " + std::to_string(y) + "\r\n";
  return bytes;
}

// ---------------------------------------------------------------- contents

struct TContentCase {
  const char* Name;
  TVertices Vertices;
  // Spelled out by hand for every case but Full, so the format is pinned by literals and not just
  // by ExpectedBytes agreeing with the save.
  std::string Bytes;
};

// Lets a failing case print as its name; without this the test framework falls back to dumping the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const TContentCase& c) { return out << c.Name; }

class PointFileContent : public testing::TestWithParam<TContentCase> {};

TEST_P(PointFileContent, IsByteExact) {
  TTempDir dir;
  const std::string path = dir / "points.txt";
  SavePointFile(path, MakeFigure(GetParam().Vertices));
  EXPECT_EQ(ReadBytes(path), GetParam().Bytes);
}

// The function at the end turns Name into part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Figures, PointFileContent,
    testing::Values(TContentCase{"Example", {{0, 0}, {4, 8}, {10, 2}}, "3\r\n0 0\r\n4 8\r\n10 2\r\n"},
                    TContentCase{"Empty", {}, "0\r\n"},
                    TContentCase{"Negative", {{-4, -8}, {-1, 0}, {3, -12}}, "3\r\n-4 -8\r\n-1 0\r\n3 -12\r\n"},
                    TContentCase{"Limits",
                                 {{INT32_MIN, 2147483647}, {2147483647, INT32_MIN}},
                                 "2\r\n-2147483648 2147483647\r\n2147483647 -2147483648\r\n"},
                    TContentCase{"Full", FullFigure(), ExpectedBytes(FullFigure())}),
    [](const testing::TestParamInfo<TContentCase>& info) { return std::string(info.param.Name); });

// The long file comes first on purpose: if the second save did not truncate, the tail of the first
// would remain after "1 2".
TEST(PointFile, SecondSaveReplacesTheFirst) {
  TTempDir dir;
  const std::string path = dir / "points.txt";
  SavePointFile(path, MakeFigure(FullFigure()));
  SavePointFile(path, MakeFigure({{1, 2}}));
  EXPECT_EQ(ReadBytes(path), "1\r\n1 2\r\n");
}

TEST(PointFile, StepIsNotWritten) {
  TTempDir dir;
  TFigure figure = MakeFigure({{4, 8}, {-3, 7}});
  SavePointFile(dir / "a", figure);
  figure.GridStep = 12;
  SavePointFile(dir / "b", figure);
  EXPECT_EQ(ReadBytes(dir / "a"), ReadBytes(dir / "b"));
}

// The expected mode is 0666 with the umask's bits taken out: 0666 without 002 is 0664. The umask
// belongs to the whole process, so the old one is put back straight after the save.
TEST(PointFile, NewFileModeFollowsUmask) {
  TTempDir dir;
  const mode_t old = umask(002);
  SavePointFile(dir / "p", MakeFigure({}));
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat((dir / "p").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0664u);
}

// Names are used as typed, whatever their length: no fixed-size field.
TEST(PointFile, LongNameIsSaved) {
  // Five folders of 200 characters plus a slash each add 1005 to the path, while each component
  // stays within NAME_MAX. The file name starts and ends with a space, so any trimming would put
  // the bytes under another name and the read would find nothing.
  TTempDir dir;
  std::string path = dir.Path();
  for (int level = 0; level < 5; ++level) {
    path += "/" + std::string(200, static_cast<char>('a' + level));
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }
  path += "/ points .txt ";
  ASSERT_GT(path.size(), 1000u);
  SavePointFile(path, MakeFigure({{1, 1}}));
  EXPECT_EQ(ReadBytes(path), "1\r\n1 1\r\n");
}

// A bad count is a std::out_of_range, not an EInOutError, and the missing file shows that the
// count is checked before anything is created. The counts are the first one too many, a negative
// one and the largest.
TEST(PointFile, CountBeyondTheSlotsIsRefusedBeforeOpening) {
  TTempDir dir;
  for (std::int32_t count : {MaxPoints + 1, -1, INT32_MAX}) {
    TFigure figure;
    figure.PointCount = count;
    EXPECT_THROW(SavePointFile(dir / "p", figure), std::out_of_range) << count;
    EXPECT_FALSE(PathExists(dir / "p")) << count;
  }
}

// ------------------------------------------------------------------ errors

struct TErrorCase {
  const char* Name;
  // Prepares the scene in the scratch folder and returns the name to save to.
  std::string (*Prepare)(const TTempDir& dir);
  // Chooses between a figure of 8 bytes, which fits in the save's buffer and is first written at
  // the closing, and one long enough to force a write before that.
  bool FullFigure;
  // The whole line that Outcome returns, error number and text together.
  const char* Outcome;
  // A path that must not exist afterwards, relative to the folder.
  const char* NotCreated;
};

std::ostream& operator<<(std::ostream& out, const TErrorCase& c) { return out << c.Name; }

class PointFileError : public testing::TestWithParam<TErrorCase> {};

// Each save runs in a child, so an opening that blocks fails the test
// instead of hanging it.
TEST_P(PointFileError, IsReportedWithItsText) {
  const TErrorCase& c = GetParam();
  TTempDir dir;
  // The scene is prepared in the parent, so a failing symlink or mkfifo ends the test here and is
  // not mistaken for the save's own report.
  const std::string name = c.Prepare(dir);
  const TFigure figure = MakeFigure(c.FullFigure ? FullFigure() : TVertices{{1, 2}});
  const TChildResult child = RunInChild([&] { return Outcome([&] { SavePointFile(name, figure); }); });
  EXPECT_TRUE(child.Clean()) << child;
  EXPECT_EQ(child.Report, c.Outcome);
  if (c.NotCreated != nullptr) {
    EXPECT_FALSE(PathExists(dir / c.NotCreated));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PointFileError,
    testing::Values(
        TErrorCase{"MissingFolder", [](const TTempDir& d) { return d / "missing/points.txt"; }, false,
                   "EInOutError 3: Invalid filename", "missing"},
        TErrorCase{"ThroughAFile",
                   [](const TTempDir& d) {
                     WriteBytes(d / "plain", "");
                     return d / "plain/points.txt";
                   },
                   false, "EInOutError 3: Invalid filename", nullptr},
        TErrorCase{"SymlinkLoop",
                   [](const TTempDir& d) {
                     // The link points to its own name, so following it never ends and the system
                     // gives ELOOP.
                     if (symlink("loop", (d / "loop").c_str()) != 0) throw std::runtime_error("symlink");
                     return d / "loop";
                   },
                   false, "EInOutError 3: Invalid filename", nullptr},
        TErrorCase{"ComponentTooLong", [](const TTempDir& d) { return d / std::string(NAME_MAX + 1, 'n'); }, false,
                   "EInOutError 3: Invalid filename", nullptr},
        TErrorCase{"PathTooLong",
                   [](const TTempDir& d) {
                     // Each component has only 100 characters, so it is the total length that is
                     // refused here, not a single name. None of these folders is created.
                     std::string path = d.Path();
                     while (path.size() <= PATH_MAX) path += "/" + std::string(100, 'p');
                     return path;
                   },
                   false, "EInOutError 3: Invalid filename", nullptr},
        // Without the check the system would see "cut" and create it.
        TErrorCase{"NameWithNul", [](const TTempDir& d) { return d / std::string("cut\0rest", 8); }, false,
                   "EInOutError 3: Invalid filename", "cut"},
        TErrorCase{"Directory", [](const TTempDir& d) { return d.Path(); }, false, "EInOutError 5: File access denied",
                   nullptr},
        TErrorCase{"DevFullAtClose", [](const TTempDir&) { return std::string("/dev/full"); }, false,
                   "EInOutError 101: Disk full", nullptr},
        TErrorCase{"DevFullAtFirstBuffer", [](const TTempDir&) { return std::string("/dev/full"); }, true,
                   "EInOutError 101: Disk full", nullptr},
        TErrorCase{"FifoWithoutReader",
                   [](const TTempDir& d) {
                     // Opening a fifo for writing normally waits for a reader. Opened without
                     // blocking it fails at once with ENXIO, which is 6 and keeps its own number
                     // as the error code.
                     if (mkfifo((d / "fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                     return d / "fifo";
                   },
                   false, "EInOutError 6: I/O error 6", nullptr}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.Name); });

// A process that holds a write lock on a file until it is destroyed.
class TLockHolder {
 public:
  // Returns only once the child has the lock, so a save made after construction is sure to meet
  // it. The child reports 'y' or 'n' through the ready pipe, then waits on the release pipe. It
  // has to be another process, because a record lock taken with F_SETLK never conflicts with locks
  // of the same kind in its own process.
  TLockHolder(const std::string& path, int command) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its copy of the write end; otherwise its read below would never see
      // the end of the pipe when the parent closes its own.
      close(release_[1]);
      const int fd = open(path.c_str(), O_RDWR);
      // Zeroed start and length cover the whole file, however far it grows, and F_OFD_SETLK
      // demands that l_pid be zero.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char status = fd >= 0 && fcntl(fd, command, &lock) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &status, 1);
      char byte;
      (void)!read(release_[0], &byte, 1);
      // Leaves without running the parent's destructors or flushing its copied buffers a second
      // time. The lock goes with the process.
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    // Stays 'n' if the child dies before it writes, since the read then meets the end of the pipe.
    // That needs the parent's own write end closed first, as above.
    char status = 'n';
    (void)!read(ready[0], &status, 1);
    close(ready[0]);
    if (status != 'y') throw std::runtime_error("lock holder could not lock");
  }
  ~TLockHolder() {
    // Closing the last write end ends the child's read and lets it exit; waiting afterwards leaves
    // no zombie and makes sure the lock is gone.
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
  }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

// Both lock kinds that other programs use must keep the save out.
TEST(PointFileLock, FileLockedByAnotherProcessIsLeftUntouched) {
  for (int command : {F_OFD_SETLK, F_SETLK}) {
    TTempDir dir;
    const std::string path = dir / "points.txt";
    WriteBytes(path, "someone else's\r\n");
    TLockHolder holder(path, command);
    EXPECT_EQ(Outcome([&] { SavePointFile(path, MakeFigure({{1, 2}})); }), "EInOutError 32: I/O error 32")
        << "lock command " << command;
    // These locks are advisory, so the plain read works while the holder still has the file.
    // Unchanged bytes show that the save did not truncate before it had the lock.
    EXPECT_EQ(ReadBytes(path), "someone else's\r\n") << "lock command " << command;
  }
}

// The save's lock belongs to its own opening, not to the process, so even a
// record lock that this program holds elsewhere keeps it out.
TEST(PointFileLock, LockHeldElsewhereInThisProcessKeepsTheSaveOut) {
  TTempDir dir;
  const std::string path = dir / "points.txt";
  WriteBytes(path, "mine\r\n");
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
  EXPECT_EQ(Outcome([&] { SavePointFile(path, MakeFigure({{1, 2}})); }), "EInOutError 32: I/O error 32");
  close(fd);
  EXPECT_EQ(ReadBytes(path), "mine\r\n");
}

// Root may write anywhere, so the denial is shown by an unprivileged user.
TEST(PointFileAccess, ReadOnlyTargetsAreDenied) {
  TTempDir dir;
  // The scratch folder is made with mode 0700, which would stop the unprivileged user at the
  // folder itself and give the same error for the wrong reason.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string readOnlyFile = dir / "readonly.txt";
  WriteBytes(readOnlyFile, "keep\r\n");
  ASSERT_EQ(chmod(readOnlyFile.c_str(), 0444), 0);
  const std::string readOnlyDir = dir / "readonly";
  ASSERT_EQ(mkdir(readOnlyDir.c_str(), 0555), 0);

  for (const std::string& name : {readOnlyFile, readOnlyDir + "/new.txt"}) {
    const TChildResult child = RunInChild([&] {
      if (geteuid() == 0) {
        const gid_t nobody = 65534;
        // The order matters: groups and group id can be changed only while still root, so the user
        // id goes last. There is no way back afterwards, which is why this happens in a child.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
          return std::string("could not drop privileges");
      }
      return Outcome([&] { SavePointFile(name, MakeFigure({{1, 2}})); });
    });
    EXPECT_TRUE(child.Clean()) << child;
    EXPECT_EQ(child.Report, "EInOutError 5: File access denied") << name;
  }
  EXPECT_EQ(ReadBytes(readOnlyFile), "keep\r\n");
  EXPECT_FALSE(PathExists(readOnlyDir + "/new.txt"));
}

TEST(PointFileLimits, TooManyOpenFiles) {
  TTempDir dir;
  const TChildResult child = RunInChild([&] {
    // UndefinedBehaviorSanitizer probes memory through a pipe the first
    // time it checks a polymorphic type; meeting EInOutError once while
    // descriptors are still free spares it that probe later.
    Outcome([&] { SavePointFile(dir / "missing/x", MakeFigure({})); });
    // Only the soft limit: lowering the hard one is refused under valgrind.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("getrlimit failed");
    // A limit of 0 refuses every new descriptor but leaves open ones usable, so the child can
    // still send its report through the pipe.
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("setrlimit failed");
    return Outcome([&] { SavePointFile(dir / "points.txt", MakeFigure({{1, 2}})); });
  });
  EXPECT_TRUE(child.Clean()) << child;
  EXPECT_EQ(child.Report, "EInOutError 4: Too many open files");
}

// A file size limit stops the writing part-way. What was written out before
// stays, which with the 128-byte buffer is whole buffers when the limit
// falls between them, and the rest of a buffer up to a limit inside one.
TEST(PointFileLimits, PartialWriteKeepsWhatWasWrittenOut) {
  const std::string full = ExpectedBytes(FullFigure());
  // With 128-byte buffers, 256 is exactly two of them, while 300 is two and 44 bytes of the third.
  for (rlim_t limit : {rlim_t{256}, rlim_t{300}}) {
    TTempDir dir;
    const std::string path = dir / "points.txt";
    const TChildResult child = RunInChild([&] {
      // Passing the limit raises SIGXFSZ, which would kill the child; once ignored, the write
      // fails with EFBIG, reported as 101.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit size{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("setrlimit failed");
      return Outcome([&] { SavePointFile(path, MakeFigure(FullFigure())); });
    });
    EXPECT_TRUE(child.Clean()) << child;
    EXPECT_EQ(child.Report, "EInOutError 101: Disk full") << "limit " << limit;
    EXPECT_EQ(ReadBytes(path), full.substr(0, limit)) << "limit " << limit;
  }
}

TEST(PointFileLimits, FailingSavesLeakNoDescriptors) {
  TTempDir dir;
  const std::string locked = dir / "locked.txt";
  WriteBytes(locked, "");
  TLockHolder holder(locked, F_OFD_SETLK);
  const TFigure small = MakeFigure({{1, 2}});
  const TFigure full = MakeFigure(FullFigure());
  const std::pair<std::string, const TFigure*> failures[] = {
      {"/dev/full", &small},  // fails at the closing
      {"/dev/full", &full},   // fails at a line end
      {locked, &small},       // fails after the opening
      {dir / "missing/x", &small},
      {dir.Path(), &small},
  };

  // Counted after the lock holder exists, as its pipe end stays open throughout. The count
  // includes the descriptor used for counting, the same in both calls, so it cancels out. Running
  // out of descriptors would also throw EInOutError, so it is this comparison, not EXPECT_THROW,
  // that reveals a leak.
  const int before = OpenDescriptorCount();
  for (int round = 0; round < 1000; ++round) {
    for (const auto& [name, figure] : failures) EXPECT_THROW(SavePointFile(name, *figure), EInOutError);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// --------------------------------------------------------- standard output

TEST(PointFileStdout, RedirectedToAFileReceivesTheBytesAndStaysOpen) {
  TTempDir dir;
  const std::string path = dir / "out.txt";
  const TChildResult child = RunInChild([&] {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) return std::string("redirect failed");
    close(fd);
    const std::string outcome = Outcome([] { SavePointFile("", MakeFigure({{0, 0}, {4, 8}, {10, 2}})); });
    // The empty name means standard output, which the save must not close. The "#" landing right
    // after the last line also shows that everything was flushed before the save returned.
    const bool stillOpen = write(STDOUT_FILENO, "#", 1) == 1;
    return outcome + (stillOpen ? ", still open" : ", closed");
  });
  EXPECT_TRUE(child.Clean()) << child;
  EXPECT_EQ(child.Report, "ok, still open");
  EXPECT_EQ(ReadBytes(path), "3\r\n0 0\r\n4 8\r\n10 2\r\n#");
}

TEST(PointFileStdout, UnusableStandardOutputIsError105) {
  TTempDir dir;
  WriteBytes(dir / "in.txt", "");
  const std::string readOnly = dir / "in.txt";
  for (bool closed : {true, false}) {
    const TChildResult child = RunInChild([&] {
      close(STDOUT_FILENO);
      // open takes the lowest free number, which is standard output's once that is closed, so the
      // save finds a descriptor that exists but cannot be written.
      if (!closed && open(readOnly.c_str(), O_RDONLY) != STDOUT_FILENO) return std::string("reopen failed");
      return Outcome([] { SavePointFile("", MakeFigure({{1, 2}})); });
    });
    EXPECT_TRUE(child.Clean()) << child;
    EXPECT_EQ(child.Report, "EInOutError 105: I/O error 105") << (closed ? "closed" : "read-only");
  }
}

// SIGPIPE's default action would end the program; the save reports the
// broken pipe instead, and leaves the signal mask and any SIGPIPE that was
// already waiting as it found them.
TEST(PointFileStdout, BrokenPipeIsReportedAndTheProcessLives) {
  for (bool callerBlocksSigPipe : {false, true}) {
    const TChildResult child = RunInChild([&] {
      int pipeEnds[2];
      if (pipe(pipeEnds) != 0 || dup2(pipeEnds[1], STDOUT_FILENO) < 0) return std::string("pipe failed");
      // With both original ends closed, standard output is the only write end and nobody can read,
      // so the first write fails with EPIPE.
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      // An ignored SIGPIPE would be inherited from whatever started the tests and would hide a
      // save that fails to guard against it.
      signal(SIGPIPE, SIG_DFL);
      sigset_t pipeSet;
      sigemptyset(&pipeSet);
      sigaddset(&pipeSet, SIGPIPE);
      if (callerBlocksSigPipe) {
        sigprocmask(SIG_BLOCK, &pipeSet, nullptr);
        // Blocked first, so the signal stays pending instead of ending the child. The save must
        // not swallow it along with the one its own write causes.
        raise(SIGPIPE);
      }
      const std::string outcome = Outcome([] { SavePointFile("", MakeFigure({{1, 2}})); });
      sigset_t mask, pending;
      sigprocmask(SIG_SETMASK, nullptr, &mask);
      sigpending(&pending);
      return outcome + (sigismember(&mask, SIGPIPE) ? ", blocked" : ", unblocked") +
             (sigismember(&pending, SIGPIPE) ? ", pending" : ", none pending");
    });
    EXPECT_TRUE(child.Clean()) << child;
    EXPECT_EQ(child.Report, callerBlocksSigPipe ? "EInOutError 109: I/O error 109, blocked, pending"
                                                : "EInOutError 109: I/O error 109, unblocked, none pending");
  }
}

}  // namespace
