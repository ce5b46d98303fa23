#include "bench/firstpaint.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace {

class TFirstPaintProbe : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // The window's paint, its controls' paints and the copy to the screen
      // all run inside the current update; a queued call runs after them.
      QMetaObject::invokeMethod(
          this, [] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("painted %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            // Tearing down is not part of starting.
            _exit(0);
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

void ExitAfterFirstPaint(QWidget* window) { window->installEventFilter(new TFirstPaintProbe(window)); }
