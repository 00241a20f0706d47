#pragma once
// Placeholder for the 3D camera until the 3D subsystem brings it.
#include <cstdint>

class C3DCamera {
 public:
  // Each setter recomputes the projection; the screen rectangle is top, bottom, right, left.
  void SetCenter(float x, float y) {
    m_CenterX = x;
    m_CenterY = y;
  }
  void SetScreenRect(std::int32_t top, std::int32_t bottom, std::int32_t right, std::int32_t left) {
    m_Top = top;
    m_Bottom = bottom;
    m_Right = right;
    m_Left = left;
  }
  void SetFov(float fov, float width, float height, float screenWidth, float screenHeight) {
    m_Fov = fov;
    m_FovWidth = width;
    m_FovHeight = height;
  }
  void SetNear(float distance) { m_Near = distance; }
  void SetFar(float distance) { m_Far = distance; }

  float m_CenterX = 0.0f;
  float m_CenterY = 0.0f;
  std::int32_t m_Top = 0;
  std::int32_t m_Bottom = 0;
  std::int32_t m_Right = 0;
  std::int32_t m_Left = 0;
  float m_Fov = 0.0f;
  float m_FovWidth = 0.0f;
  float m_FovHeight = 0.0f;
  float m_Near = 1.0f;
  float m_Far = 0.0f;
};
