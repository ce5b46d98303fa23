// Scratch folders, file contents and child processes for the run time's and
// the point file's tests.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/runtime/exceptions.h"

// A fresh folder under /tmp, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    char pattern[] = "/tmp/gridsnap-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    // Tests make folders read-only; give them back so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool PathExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

inline int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// What an action ended with, as one comparable line.
template <typename F>
std::string Outcome(F&& action) {
  try {
    action();
    return "ok";
  } catch (const EInOutError& e) {
    return "EInOutError " + std::to_string(e.ErrorCode) + ": " + e.Message;
  } catch (const std::exception& e) {
    return std::string("other exception: ") + e.what();
  }
}

struct TChildResult {
  bool Exited = false;
  int ExitCode = -1;
  int Signal = 0;
  std::string Report;

  bool Clean() const { return Exited && ExitCode == 0; }
};

inline std::ostream& operator<<(std::ostream& out, const TChildResult& r) {
  if (r.Exited) return out << "child exited " << r.ExitCode << ", reported \"" << r.Report << "\"";
  return out << "child killed by signal " << r.Signal << ", reported \"" << r.Report << "\"";
}

// Runs body in a forked child and hands back the text it returns. A child
// that blocks is killed after a few seconds, so a hang shows as a failure.
inline TChildResult RunInChild(const std::function<std::string()>& body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {false, -1, 0, "pipe2 failed"};
  // Whatever the parent has buffered must not be written a second time by
  // the child, into whatever the child makes of its standard output.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    alarm(10);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("uncaught: ") + e.what();
    }
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = write(report[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(report[1]);
  TChildResult result;
  if (pid < 0) {
    close(report[0]);
    result.Report = "fork failed";
    return result;
  }
  char chunk[512];
  for (;;) {
    const ssize_t n = read(report[0], chunk, sizeof chunk);
    if (n > 0) {
      result.Report.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  result.Exited = WIFEXITED(status);
  result.ExitCode = result.Exited ? WEXITSTATUS(status) : -1;
  result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}
