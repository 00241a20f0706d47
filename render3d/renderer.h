#pragma once
// Placeholder for the 3D decor renderer until the 3D subsystem brings it.

class C3DRenderer {};
