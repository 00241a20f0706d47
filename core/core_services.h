#pragma once
// What a layer below the engine must ask of a layer above it, as an abstract service, and the
// slot that holds the one in use: a sound manager for a page or a decor, the process-wide switches
// of the world's sprite and zone items (the interfaces' dialogues) and the panorama's camera
// screen (the interfaces' message box). The engine's services (engine/engine_core_services.h)
// answer it; tests install ones that record the calls.
class CSoundManagerEx;

class CCoreServices {
 public:
  virtual ~CCoreServices() = default;

  // A new sound manager, the caller's.
  virtual CSoundManagerEx* NewSoundManager() = 0;
  // The panorama's screen, in fractions of the screen.
  virtual void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) = 0;
  // The hover and click handling of every sprite item and every zone item.
  virtual void SetSpritesEnabled(bool enabled) = 0;
  virtual void SetZonesEnabled(bool enabled) = 0;
};

// The service in use: the installed one, else the default.
CCoreServices& CoreServices();
// Installs a service (tests); null restores the default. The caller keeps it alive while in use.
void SetCoreServices(CCoreServices* services);
// The service used when none is installed. Its members forward to the layers above core/, so
// the engine, which stands above them, provides it: each engine object installs it when made.
void SetDefaultCoreServices(CCoreServices* services);
