/*
 * Turns calls into SDL events and pushes them onto SDL's queue, so they are taken like events the
 * user made. Each Inject function checks its arguments, fills one zeroed SDL_Event and passes it
 * to Push. Push starts SDL video, stamps the event with the current tick count and queues it.
 * Every function returns false on a rejected argument, a failed start or a failed push.
 */
#include "platform/input/event_injection.h"

#include "platform/display/sdl_video.h"

namespace platform {

// Lets InjectKey put the caller's modifier mask into keysym.mod unchanged, because these bits must
// equal SDL's.
static_assert(kModifierLeftShift == KMOD_LSHIFT && kModifierRightShift == KMOD_RSHIFT &&
              kModifierLeftAlt == KMOD_LALT && kModifierNumLock == KMOD_NUM &&
              kModifierCapsLock == KMOD_CAPS);

namespace {

bool Push(SDL_Event& event) {
  if (!StartSdlVideo()) return false;
  event.common.timestamp = SDL_GetTicks();
  // SDL_PushEvent gives 1 when queued, 0 when an event filter drops it and a negative value on
  // error; only 1 counts as success.
  return SDL_PushEvent(&event) == 1;
}

}  // namespace

bool InjectKey(int usbUsage, bool pressed, std::uint16_t modifiers, bool repeat) {
  // SDL scancodes are USB HID usage ids, so a usage maps straight across: 4 becomes
  // SDL_SCANCODE_A. Zero and values past SDL's range are rejected.
  if (usbUsage <= 0 || usbUsage >= SDL_NUM_SCANCODES) return false;
  SDL_Event event{};
  event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = SDL_Scancode(usbUsage);
  event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(usbUsage));
  event.key.keysym.mod = modifiers;
  return Push(event);
}

bool InjectMouseMotion(std::int32_t dx, std::int32_t dy, WindowHandle window) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  // A zero or unknown window leaves windowID 0.
  if (SDL_Window* sdl = SdlWindowOf(window)) event.motion.windowID = SDL_GetWindowID(sdl);
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  return Push(event);
}

bool InjectMouseButton(int button, bool pressed) {
  static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                                       SDL_BUTTON_X1};
  // Only indexes 0 to 3 exist in kButtons, so anything else is rejected before it could index the
  // array.
  if (button < 0 || button > 3) return false;
  SDL_Event event{};
  event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = kButtons[button];
  event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  return Push(event);
}

bool InjectMouseWheel(std::int32_t dz) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = dz;
  return Push(event);
}

bool InjectWindowEvent(WindowHandle window, WindowEvent kind) {
  SDL_Window* sdl = SdlWindowOf(window);
  // An unknown window returns false and pushes nothing.
  if (sdl == nullptr) return false;
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(sdl);
  switch (kind) {
    case WindowEvent::kFocusGained:
      event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case WindowEvent::kFocusLost:
      event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case WindowEvent::kMinimised:
      event.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
    case WindowEvent::kRestored:
      event.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
    case WindowEvent::kExposed:
      event.window.event = SDL_WINDOWEVENT_EXPOSED;
      break;
    case WindowEvent::kClose:
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
  }
  return Push(event);
}

bool InjectQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return Push(event);
}

}  // namespace platform
