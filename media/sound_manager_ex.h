#pragma once
// Placeholder for the named-sound manager until the sound subsystem brings it.

class CSoundManagerEx {
 public:
  virtual ~CSoundManagerEx() = default;
};
