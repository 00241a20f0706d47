#pragma once
// Placeholder for the 3D camera until the 3D subsystem brings it.

class C3DCamera {};
