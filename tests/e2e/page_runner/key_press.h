#pragma once
// Presses a key with modifiers through the X server (XTest), as a user at the keyboard would.

#include <string>

#include "base/result.h"

namespace mv::e2e {

struct KeyStroke {
  std::string key;  // an X keysym name: "w", "q", "equal"
  bool control = false;
  bool shift = false;
};

Status pressKey(const KeyStroke& press);

}  // namespace mv::e2e
