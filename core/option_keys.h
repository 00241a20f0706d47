#pragma once
// Every key of config.ini that the program reads or writes, each declared once with how it is
// read: the engine, the sound start-up, the script functions and the game's pages name them from
// here. They stand beside the option store's declaration (core/engine_interface.h), below every
// folder that uses them. A switch is either exact (ConfigSwitchIsOne: only the text "1") or a
// number (ConfigNumber(...) != 0); which one is the key's own, and does not change between readers.

// The option store's section, and the one key the engine reads outside it.
inline constexpr char kOptionSection[] = "OPTION";
inline constexpr char kInstallSection[] = "INSTALL";
inline constexpr char kInstallPathKey[] = "PATH";  // the data root; unread in development mode

// [OPTION], read by the engine as it is made and created.
inline constexpr char kDevModeOption[] = "DEVMODE";           // exact switch, "0" when absent
inline constexpr char kDebuggerOption[] = "DEBUGGER";         // number switch, "0" when absent
inline constexpr char kFullScreenOption[] = "bFullScreen";    // number switch
inline constexpr char kLogOption[] = "LOG";                   // exact switch
inline constexpr char kLanguageOption[] = "LOC";              // a language code
inline constexpr char kDataSetOption[] = "dataset";           // a number: 0, 1 or 2
inline constexpr char kCenterMouseOption[] = "bCenterMouse";  // exact switch
// A number: 1 for 800 x 600, 2 for 1024 x 768, 3 for 1280 x 1024, any other for 640 x 480.
inline constexpr char kScreenResolutionOption[] = "bScreenResolution";
inline constexpr char kUseHardwareOption[] = "bUseHardware";  // exact switch
// Exact switch; written back with the depth a windowed screen gets.
inline constexpr char kUse32BitsScreenOption[] = "bUse32BitsScreen";
// Written by the scripts' display change with the three above; read by no one.
inline constexpr char kUse32BitsSpritesOption[] = "bUse32BitsSprites";

// [OPTION], read by the sound start-up: exactly "s" or "S" mixes every buffer in software.
inline constexpr char kMixingOption[] = "Mixing";

// [OPTION], the game's own settings, read as numbers.
inline constexpr char kVolumeOption[] = "nVolume";        // master volume, 0 to 100
inline constexpr char kSubtitlesOption[] = "bSubtitles";  // dialogue lines shown as text: not 0
