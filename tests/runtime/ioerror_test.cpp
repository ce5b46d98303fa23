/*
 * Checks the two steps that turn a failed system call into what the user reads: CodeFromErrno maps
 * an errno to an error code, and InOutErrorMessage maps the code to its text, which InOutError
 * packs into an exception. A few codes have fixed texts and the rest read "I/O error" with the
 * number.
 */
#include "platform/runtime/ioerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace {

struct TMessageCase {
  int Code;
  const char* Message;
};

TEST(InOutErrorMessage, FixedTextsAndTheRest) {
  const TMessageCase cases[] = {
      {2, "File not found"},       {3, "Invalid filename"},        {4, "Too many open files"},
      {5, "File access denied"},   {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {29, "I/O error 29"},        {32, "I/O error 32"},
      {105, "I/O error 105"},      {109, "I/O error 109"},         {6, "I/O error 6"},
      {1003, "I/O error 1003"},    {0, "I/O error 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(InOutErrorMessage(c.Code), c.Message) << "code " << c.Code;
}

TEST(InOutError, CarriesCodeAndText) {
  const EInOutError e = InOutError(101);
  EXPECT_EQ(e.ErrorCode, 101);
  EXPECT_EQ(e.Message, "Disk full");
  EXPECT_STREQ(e.what(), "Disk full");
}

struct TErrnoCase {
  int Err;
  int Code;
};

TEST(CodeFromErrno, NamedErrors) {
  // Several errors share one code where the user needs the same advice. EIO needs a code of its
  // own, since its Linux number, 5, already means "File access denied".
  const TErrnoCase cases[] = {
      {ENOENT, 3},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5},  {EPERM, 5},    {EROFS, 5},        {EISDIR, 5},  {ETXTBSY, 5}, {ENOSPC, 101},
      {EDQUOT, 101}, {EFBIG, 101}, {EBADF, 105},      {EPIPE, 109}, {EIO, 29},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeFromErrno(c.Err), c.Code) << "errno " << c.Err;
}

TEST(CodeFromErrno, OtherErrorsKeepTheirNumber) {
  EXPECT_EQ(CodeFromErrno(ENXIO), ENXIO);
  EXPECT_EQ(CodeFromErrno(EAGAIN), EAGAIN);
  EXPECT_EQ(CodeFromErrno(ENOLCK), ENOLCK);
}

// No unnamed errno may borrow the text or the number of another failure:
// "Disk full" for an unreachable network would send the user the wrong way.
TEST(CodeFromErrno, UnnamedErrorsNeverLookLikeOthers) {
  const std::set<int> named = {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP, EMFILE,  ENFILE, EACCES, EPERM, EROFS,
                               EISDIR, ETXTBSY, ENOSPC,       EDQUOT, EFBIG, EBADF,  EPIPE,  EIO};
  // Codes that already have a meaning here, so an unnamed errno with one of these numbers must
  // move away.
  const std::set<int> own = {2, 3, 4, 5, 29, 32, 100, 101, 105, 106, 109};
  for (int err = 1; err < 1000; ++err) {
    if (named.count(err) != 0) continue;
    const int code = CodeFromErrno(err);
    EXPECT_EQ(own.count(code), 0u) << "errno " << err << " gives code " << code;
    EXPECT_EQ(InOutErrorMessage(code), "I/O error " + std::to_string(code)) << "errno " << err;
    // Colliding numbers move up by 1000: on Linux ENETUNREACH is 101 and becomes 1101, not "Disk
    // full". The loop stops below 1000, so a moved number never meets an unmoved one.
    EXPECT_EQ(code, own.count(err) != 0 ? 1000 + err : err) << "errno " << err;
  }
}

}  // namespace
