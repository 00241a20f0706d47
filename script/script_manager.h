#pragma once
// Placeholder for the script host until it is built.

class CScriptManager {};
