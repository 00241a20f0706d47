#pragma once
// Placeholder for the save-game store until it is built.

class CSaveManager {};
