// The common base of everything that can send an event: handlers receive the
// sender as a TObject* and may compare it or cast it to the kind they expect.
#pragma once

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};
