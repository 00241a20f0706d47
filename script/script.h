#pragma once
// One loaded script file: its global table (named after the file) and the handlers it defines.
// Its host retires it (framework/retire.h): "UnInitialize" runs at once, the memory waits for the
// frame's end, and the script's value "this" reads as gone from then on.
#include <cstdint>
#include <string>

#include "framework/retire.h"

struct lua_State;

class CScript : public CRetirable {
 public:
  // Handler flags, in this order.
  enum Handler {
    kZoneClicNotify,
    kSoundNotify,
    kSpriteAnimNotify,
    kSpriteNotify,
    kActionNotify,
    kWidgetNotify,
    kHandlerCount
  };

  // The script runs in the host's state.
  explicit CScript(lua_State* state);
  // Runs "UnInitialize" first, like every retirement, unless the owner ran it already.
  ~CScript() override;

  // Loads the file and examines its table; refuses an object that was loaded before.
  bool Create(CRetirable* owner, const char* path);
  bool Initialize();
  // Runs "UnInitialize". Deleting the script runs it once more, even after its owner ran it:
  // a script's teardown must bear being run twice.
  bool Destroy();

  bool Update(std::uint32_t milliseconds);
  bool ZoneClicNotify(const char* zone, bool hovered, bool clicked);
  void SoundNotify(const char* sound, bool started, bool stopped, std::uint8_t value);
  void SpriteAnimNotify(const char* sprite, const char* animation, bool started, bool looped,
                        bool ended);
  void SpriteNotify(const char* sprite, bool hovered, bool clicked);
  bool ActionNotify(const char* name, const char* event, std::uintptr_t value, std::uint32_t count);
  void WidgetNotify(const char* widget, const char* event, const char* itemName,
                    const char* argument);

  // The module whose sprite functions the script reaches; null once that went (the host forgets
  // a retired owner after its teardown, so a script its owner left filed outlives it safely).
  CRetirable* GetOwner() const { return m_Owner; }
  void ForgetOwner() { m_Owner = nullptr; }
  const std::string& GetName() const { return *m_Name; }
  const std::string& GetPath() const { return m_Path; }
  bool HasHandler(Handler handler) const { return m_Flags[handler]; }

  // The table name of a script file: after the last separator, in capitals, without the
  // extension's four characters (a shorter name is kept whole).
  static std::string TableName(const std::string& capitalisedPath);

 protected:
  // "UnInitialize", then the handler flags and the name are forgotten.
  void OnRetire() override;

 private:
  lua_State* m_State;
  const std::string* m_Name;  // one of the names kept for the run
  int m_Kit;                  // the registry's reference of the values every call looks up
  std::string m_Path;
  bool m_Flags[kHandlerCount] = {};
  CRetirable* m_Owner = nullptr;
};
