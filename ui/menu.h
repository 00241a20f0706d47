#pragma once
// Placeholder for the menu screen until the pages-and-items subsystem brings it.

class CMenu {};
