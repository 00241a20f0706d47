#pragma once
// The engine's script host: the installed core's files, options, window and item-event hook,
// and the script API. Each core installs it when it is made.
class CScriptHost;

const CScriptHost& EngineScriptHost();
