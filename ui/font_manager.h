#pragma once
// Placeholder for the font manager until the text subsystem brings it.

class CFontManager {};
