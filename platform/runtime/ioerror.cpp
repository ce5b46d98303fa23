#include "platform/runtime/ioerror.h"

#include <cerrno>

namespace {

// An errno the table below does not name is passed on as its own number.
// Some errno values coincide with codes the run time gives other meanings
// (on Linux ESRCH is 3, EIO is 5, ESPIPE is 29, EPIPE is 32, ENETUNREACH is
// 101, ENOBUFS is 105, ...); passed on as they are, such a failure would be
// shown as "Invalid filename" or "Disk full". Those are moved to
// 1000 + errno instead, which no other failure uses.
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
