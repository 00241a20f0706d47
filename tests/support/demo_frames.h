#pragma once
// What the demo's menu page shows on an 800 x 600 screen, for the core's run and the game
// program's run alike: areas of the frame, each with a colour and how many of its pixels must
// have it, within what a 16-bit screen loses.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Copies the demo as the game ships it (its "data" and "game" folders) into `to`: the build's demo
// folder also takes what tests write beside it while others copy it.
void CopyDemo(const std::filesystem::path& demo, const std::filesystem::path& to);
// Gives `key`, a line of the config.ini of the demo copied to `to`, the value `value`.
void SetDemoOption(const std::filesystem::path& to, const std::string& key,
                   const std::string& value);

// Expects the main page's panel in the frame (0xAARRGGBB rows of 800): the list of saves with its
// background and scroll bar, the volume slider over its track and the hall's card text with its
// link.
void ExpectMainPagePanel(const std::vector<std::uint32_t>& pixels);

}  // namespace testsupport
