// Buffered text-file output. A file is opened with Rewrite, filled with Write
// and WriteLn, and finished with Close. Output collects in a 128-byte buffer
// that is written out whenever it fills and at Close. A failed write-out is
// kept and raised at the next test, which comes after each line end and at
// Close; Rewrite raises at once. Every failure raises EInOutError and
// releases the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TTextFile {
 public:
  static constexpr std::size_t BufferSize = 128;

  TTextFile() = default;
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;
  // Releases the file without writing out what is still buffered: an
  // abandoned save must not go on writing after its failure.
  ~TTextFile();

  // Opens the file for writing only: created with mode 0666 less the umask
  // when missing, emptied when it exists, and locked against other writers
  // while it is open. An empty name writes to standard output, which Close
  // leaves open.
  void Rewrite(const std::string& fileName);

  void Write(std::string_view text);
  void Write(char c);
  // In decimal, as few digits as needed, a leading '-' when negative.
  void Write(std::int32_t value);
  // Ends the line with CR LF, then raises any failure so far.
  void WriteLn();
  // Writes out the buffer and closes the file; raises any failure so far.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }

 private:
  void WriteOut();
  void Test();
  [[noreturn]] void Fail(int code);
  void Release() noexcept;
  void RequireOpen() const;

  int fd_ = -1;
  bool ownsFd_ = false;
  int pendingCode_ = 0;
  std::size_t used_ = 0;
  std::array<char, BufferSize> buffer_{};
};
