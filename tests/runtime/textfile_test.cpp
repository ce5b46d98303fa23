#include "platform/runtime/textfile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/runtime/exceptions.h"
#include "tests/runtime/testsupport.h"

namespace {

// /dev/full takes the opening and refuses every write, so it shows exactly
// when the buffer is written out and when the failure is noticed.
struct TBufferCase {
  std::size_t TextBeforeLineEnd;
  const char* AtLineEnd;
  const char* AtClose;
};

std::ostream& operator<<(std::ostream& out, const TBufferCase& c) {
  return out << c.TextBeforeLineEnd << " bytes before the line end";
}

class TextFileBuffer : public testing::TestWithParam<TBufferCase> {};

TEST_P(TextFileBuffer, FailureSurfacesAtTheTestAfterTheWriteOut) {
  const TBufferCase& c = GetParam();
  TTextFile file;
  file.Rewrite("/dev/full");
  file.Write(std::string(c.TextBeforeLineEnd, 'a'));
  EXPECT_EQ(Outcome([&] { file.WriteLn(); }), c.AtLineEnd);
  EXPECT_EQ(Outcome([&] {
              if (file.IsOpen()) file.Close();
            }),
            c.AtClose);
  EXPECT_FALSE(file.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    AroundOneBuffer, TextFileBuffer,
    testing::Values(
        // 127 bytes stay in the buffer until the closing writes them out.
        TBufferCase{125, "ok", "EInOutError 101: Disk full"},
        // The line end fills the buffer, so the line's own test fails.
        TBufferCase{126, "EInOutError 101: Disk full", "ok"},
        // Filled part-way through the text: the failure waits for the line end.
        TBufferCase{200, "EInOutError 101: Disk full", "ok"}));

TEST(TextFile, WritesNumbersInShortestDecimal) {
  TTempDir dir;
  TTextFile file;
  file.Rewrite(dir / "n");
  const std::int32_t values[] = {0, 7, -7, 10, -10, 2147483647, INT32_MIN};
  for (std::int32_t v : values) {
    file.Write(v);
    file.Write(' ');
  }
  file.WriteLn();
  file.Close();
  EXPECT_EQ(ReadBytes(dir / "n"), "0 7 -7 10 -10 2147483647 -2147483648 \r\n");
}

// While the file is open, another process may read it but not lock it for
// writing; the closing lets it in.
TEST(TextFile, KeepsOtherWritersOutWhileOpen) {
  TTempDir dir;
  const std::string path = dir / "locked";
  WriteBytes(path, "old");
  const auto tryLock = [&] {
    return RunInChild([&] {
      const int fd = open(path.c_str(), O_RDWR);
      if (fd < 0) return std::string("open failed");
      char byte;
      const bool readable = read(fd, &byte, 1) >= 0;
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const bool locked = fcntl(fd, F_SETLK, &lock) == 0;
      return std::string(readable ? "readable" : "unreadable") + (locked ? ", locked" : ", kept out");
    });
  };

  TTextFile file;
  file.Rewrite(path);
  file.Write("new");
  const TChildResult whileOpen = tryLock();
  file.WriteLn();
  file.Close();
  const TChildResult afterClose = tryLock();

  EXPECT_EQ(whileOpen.Report, "readable, kept out") << whileOpen;
  EXPECT_EQ(afterClose.Report, "readable, locked") << afterClose;
  EXPECT_EQ(ReadBytes(path), "new\r\n");
}

// The opening is non-blocking so that a FIFO without a reader cannot hang
// it; the writes must block again, or a slow reader would see EAGAIN.
TEST(TextFile, WritesToAFifoWaitForASlowReader) {
  TTempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening both ends here gives the FIFO a reader without racing a child.
  const int reader = open(path.c_str(), O_RDWR);
  ASSERT_GE(reader, 0);
  const std::size_t total = 256 * 1024;  // far beyond a pipe's capacity

  // A reader that gives up after a second of silence, so a writer that
  // failed part-way cannot leave it waiting.
  std::size_t received = 0;
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    char chunk[4096];
    pollfd ready{reader, POLLIN, 0};
    while (received < total && poll(&ready, 1, 1000) == 1) {
      const ssize_t n = read(reader, chunk, sizeof chunk);
      if (n <= 0) break;
      received += static_cast<std::size_t>(n);
    }
  });
  const std::string outcome = Outcome([&] {
    TTextFile file;
    file.Rewrite(path);
    file.Write(std::string(total - 2, 'z'));
    file.WriteLn();
    file.Close();
  });
  drain.join();
  close(reader);
  EXPECT_EQ(outcome, "ok");
  EXPECT_EQ(received, total);
}

}  // namespace
