/*
 * Implements pressKey by opening its own X display connection, checking that the server has XTest,
 * and turning the keysym name into a keycode. It then fakes the events in order: modifiers down,
 * key down and up, and modifiers up in reverse order. Every error path closes the display before
 * returning.
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macros clash with the project's names.
#undef Status

#include "tests/e2e/page_runner/key_press.h"

#include <vector>

namespace mv::e2e {

Status pressKey(const KeyStroke& press) {
  // A connection of its own: the events reach the shell through the server like real key strokes.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return fail("cannot open the display");
  int ignored = 0;
  if (!XTestQueryExtension(display, &ignored, &ignored, &ignored, &ignored)) {
    XCloseDisplay(display);
    return fail("the X server has no XTest");
  }
  const KeySym keysym = XStringToKeysym(press.key.c_str());
  // XStringToKeysym gives NoSymbol for an unknown name. A key of 0 also covers a keysym that has
  // no keycode in the current keyboard map.
  const KeyCode key = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (key == 0) {
    XCloseDisplay(display);
    return fail("unknown key " + press.key);
  }
  std::vector<KeyCode> modifiers;
  if (press.control) modifiers.push_back(XKeysymToKeycode(display, XK_Control_L));
  if (press.shift) modifiers.push_back(XKeysymToKeycode(display, XK_Shift_L));
  for (KeyCode modifier : modifiers) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  // XSync flushes the fake events and waits for the server, so they are processed before the
  // connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  return {};
}

}  // namespace mv::e2e
