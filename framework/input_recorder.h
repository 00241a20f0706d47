#pragma once
// Placeholder for the input recorder until the framework brings it.

class CInputRecorder {};
