#include "platform/runtime/ioerror.h"

#include <cerrno>

namespace {

// An errno the table below does not name is passed on as its own number.
// Some of those numbers coincide with codes that mean something else here:
// on Linux ESRCH is 3, EINTR 4, ESPIPE 29, ENETDOWN 100, ENETUNREACH 101,
// ENOBUFS 105, EISCONN 106 and ETOOMANYREFS 109. Passed on as they are,
// they would be shown as "Invalid filename", "Disk full" and the like, so
// they become 1000 + errno instead, which no other failure uses.
constexpr int ErrnoCollisionBase = 1000;

bool IsOwnCode(int code) {
  switch (code) {
    case InOutFileNotFound:
    case InOutInvalidFilename:
    case InOutTooManyOpenFiles:
    case InOutAccessDenied:
    case InOutDeviceError:
    case InOutSharingViolation:
    case InOutReadBeyondEnd:
    case InOutDiskFull:
    case InOutNotOpenForOutput:
    case InOutInvalidNumericInput:
    case InOutBrokenPipe:
      return true;
    default:
      return false;
  }
}

}  // namespace

int CodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      // The program only ever creates files, so a name that leads nowhere
      // is a bad name rather than a missing file.
      return InOutInvalidFilename;
    case EMFILE:
    case ENFILE:
      return InOutTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return InOutAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return InOutDiskFull;
    case EBADF:
      return InOutNotOpenForOutput;
    case EPIPE:
      return InOutBrokenPipe;
    case EIO:
      return InOutDeviceError;
    default:
      return IsOwnCode(err) ? ErrnoCollisionBase + err : err;
  }
}

std::string InOutErrorMessage(int code) {
  switch (code) {
    case InOutFileNotFound:
      return "File not found";
    case InOutInvalidFilename:
      return "Invalid filename";
    case InOutTooManyOpenFiles:
      return "Too many open files";
    case InOutAccessDenied:
      return "File access denied";
    case InOutReadBeyondEnd:
      return "Read beyond end of file";
    case InOutDiskFull:
      return "Disk full";
    case InOutInvalidNumericInput:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

EInOutError InOutError(int code) { return EInOutError(code, InOutErrorMessage(code)); }
