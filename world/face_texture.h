#pragma once
// Placeholder for the face texture until the world subsystem brings it.

class CFaceTexture {};
