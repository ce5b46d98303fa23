// The signatures of the handlers that forms and controls call.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/object.h"

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and buttons held while a mouse event happens, plus ssDouble for the
// second press of a double click.
enum TShiftFlag : std::uint8_t {
  ssShift = 1 << 0,
  ssAlt = 1 << 1,
  ssCtrl = 1 << 2,
  ssLeft = 1 << 3,
  ssRight = 1 << 4,
  ssMiddle = 1 << 5,
  ssDouble = 1 << 6,
};

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(TShiftFlag flag) : bits_(flag) {}

  constexpr bool Contains(TShiftFlag flag) const { return (bits_ & flag) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TShiftState& operator|=(TShiftState other) {
    bits_ = static_cast<std::uint8_t>(bits_ | other.bits_);
    return *this;
  }
  friend constexpr TShiftState operator|(TShiftState a, TShiftState b) { return a |= b; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  std::uint8_t bits_ = 0;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
// X and Y are in the form's canvas pixels (device pixels), so that they land
// on the pixel the pointer is over whatever the screen's scale.
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
