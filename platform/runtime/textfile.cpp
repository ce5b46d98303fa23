#include "platform/runtime/textfile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "platform/runtime/ioerror.h"

namespace {

// A write to a pipe whose reader has gone raises SIGPIPE, which by default
// kills the process; the save must report EPIPE instead. The application's
// own handling of SIGPIPE is not ours to change, so the signal is blocked
// on this thread for the duration of the write, and one that the write
// raised is taken off the pending set before the old mask comes back.
class TSigPipeBlock {
 public:
  TSigPipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // A SIGPIPE that was already waiting belongs to someone else; ours
    // would merge into it, so it is left for the old mask to decide.
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  TSigPipeBlock(const TSigPipeBlock&) = delete;
  TSigPipeBlock& operator=(const TSigPipeBlock&) = delete;

  void NoteBrokenPipe() { brokenPipe_ = true; }

  ~TSigPipeBlock() {
    if (brokenPipe_ && !alreadyPending_) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool alreadyPending_ = false;
  bool brokenPipe_ = false;
};

}  // namespace

TTextFile::~TTextFile() { Release(); }

void TTextFile::Rewrite(const std::string& fileName) {
  Release();

  if (fileName.empty()) {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) throw InOutError(InOutNotOpenForOutput);
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return;
  }

  // The system sees the name only up to its first NUL, which would make it
  // the name of some other file.
  if (fileName.find('\0') != std::string::npos) throw InOutError(InOutInvalidFilename);

  // O_NONBLOCK keeps the opening itself from waiting: a FIFO without a
  // reader fails with ENXIO instead of hanging the window. O_TRUNC is left
  // out because the file may only be emptied once it is locked. O_NOCTTY
  // keeps a terminal named as the file from becoming ours.
  int fd;
  do {
    fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) throw InOutError(CodeFromErrno(errno));
  fd_ = fd;
  ownsFd_ = true;

  // Writes, unlike the opening, should wait for a slow reader.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags == -1 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == -1) Fail(CodeFromErrno(errno));

  struct stat info {};
  if (fstat(fd_, &info) == -1) Fail(CodeFromErrno(errno));
  if (!S_ISREG(info.st_mode)) return;

  // Readers are welcome, other writers are not. An open-file-description
  // lock belongs to this opening alone and goes with its descriptor.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd_, F_OFD_SETLK, &lock) == -1) {
    if (errno == EAGAIN || errno == EACCES) Fail(InOutSharingViolation);
    // A file system that cannot lock at all (NFS mounted without locking,
    // some FUSE file systems) still takes the save, just unguarded; refusing
    // every save there would help no one.
    if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) Fail(CodeFromErrno(errno));
  }

  int truncated;
  do {
    truncated = ftruncate(fd_, 0);
  } while (truncated == -1 && errno == EINTR);
  if (truncated == -1) Fail(CodeFromErrno(errno));
}

void TTextFile::Write(std::string_view text) {
  RequireOpen();
  while (!text.empty() && pendingCode_ == 0) {
    const std::size_t n = std::min(BufferSize - used_, text.size());
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
    if (used_ == BufferSize) WriteOut();
  }
}

void TTextFile::Write(char c) { Write(std::string_view(&c, 1)); }

void TTextFile::Write(std::int32_t value) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  Write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TTextFile::WriteLn() {
  Write(std::string_view("\r\n"));
  Test();
}

void TTextFile::Close() {
  RequireOpen();
  if (pendingCode_ == 0 && used_ > 0) WriteOut();
  int code = pendingCode_;
  if (ownsFd_) {
    // Linux releases the descriptor even when close is interrupted, so it
    // is never retried; an interruption says nothing about the data.
    if (close(fd_) == -1 && errno != EINTR && code == 0) code = CodeFromErrno(errno);
    ownsFd_ = false;
  }
  fd_ = -1;
  used_ = 0;
  pendingCode_ = 0;
  if (code != 0) throw InOutError(code);
}

void TTextFile::WriteOut() {
  TSigPipeBlock sigPipe;
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = write(fd_, buffer_.data() + done, used_ - done);
    if (n > 0) {
      // A short write is no failure yet: the rest is tried, and the next
      // attempt reports why the file takes no more (EFBIG, ENOSPC).
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      pendingCode_ = InOutDiskFull;
      break;
    } else if (errno != EINTR) {
      if (errno == EPIPE) sigPipe.NoteBrokenPipe();
      pendingCode_ = CodeFromErrno(errno);
      break;
    }
  }
  used_ = 0;
}

void TTextFile::Test() {
  if (pendingCode_ != 0) Fail(pendingCode_);
}

void TTextFile::Fail(int code) {
  Release();
  throw InOutError(code);
}

void TTextFile::Release() noexcept {
  if (ownsFd_) close(fd_);
  fd_ = -1;
  ownsFd_ = false;
  used_ = 0;
  pendingCode_ = 0;
}

void TTextFile::RequireOpen() const {
  if (fd_ < 0) throw std::logic_error("TTextFile used while not open");
}
