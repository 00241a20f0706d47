#pragma once
// The panorama item: a cube of six face images from a JP6 file, seen from its centre through a
// camera that the player turns with the mouse (edge push or centred mouse), by smooth movements
// to stored views and by four scripted effects. Every panorama item shares one set of file
// statics (camera, frames, face textures, cubes, warp renderer, effects): only one panorama shows
// at a time, and the script and the engine change them through the static operations. The statics
// live in one struct so that tests can start from fresh ones.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/input_recorder.h"
#include "framework/pixel_buffer.h"
#include "platform/files/count_rule.h"
#include "raster/generic/span_region.h"
#include "render3d/camera.h"
#include "render3d/face_texture.h"
#include "render3d/frame.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "render3d/vertex_batch.h"
#include "world/decode_helpers.h"
#include "world/face_blocks.h"
#include "world/panorama_cube.h"
#include "world/scene_item.h"

class CJP6Loader;
class CModule;
class CWarpRenderer;

// A stored view as the scene hands it to GoToView; only the orientation, the position and the
// field of view are read.
struct CWarpView {
  std::string m_Name;
  std::string m_Second;
  CQuaternion m_Orientation;
  C3DVector m_Position;
  float m_Fov = 0.0f;  // radians
  std::uint32_t m_Extra[3] = {};
};

// A screen rectangle in fractions of the screen.
struct CWarpScreenRect {
  float m_Left = 0.0f;
  float m_Right = 0.0f;
  float m_Top = 0.0f;
  float m_Bottom = 0.0f;
  friend constexpr bool operator==(const CWarpScreenRect&, const CWarpScreenRect&) = default;
};

// The statics every panorama item shares.
struct CWarpStatics {
  CWarpStatics();
  float m_PlayerX = 0.5f;
  float m_PlayerY = 0.5f;
  float m_Speed = 1.0f;
  std::int32_t m_FaceSize = -1;  // width of the loaded face textures; -1 re-creates them
  std::int32_t m_SmoothDivisor = 1000;
  float m_MouseVelocity = 2.0f;
  CWarpScreenRect m_CameraScreen;
  CWarpScreenRect m_DeadScreen;
  CWarpScreenRect m_SavedDeadScreen;
  bool m_CameraLock = false;
  bool m_CenterView = false;
  C3DCamera m_Camera;  // its own frame is the view frame: what is drawn
  C3DFrame m_Control;  // what mouse look, smooth views and effects turn; the view eases to it
  CPanoramaCube m_WarpCube;
  CPanoramaCube m_DeviceCube;
  std::array<CFaceTexture, CPanoramaCube::kFaces> m_Faces;
  std::array<CPixelBuffer*, CPanoramaCube::kFaces> m_SoftFaces{};
  std::array<std::shared_ptr<platform::IDirect3DTexture>, CPanoramaCube::kFaces> m_DeviceFaces{};
  CFaceBlockBuffer m_BlockSave;  // the face blocks sprites paint over, between save and restore
  CVertexBatch m_Batch;
  std::unique_ptr<CWarpRenderer> m_Warp;
  std::unique_ptr<CCubeCamera> m_CubeCamera;
  std::int32_t m_ViewportWidth = 0;
  std::int32_t m_ViewportHeight = 0;

  bool m_Shake = false;
  float m_ShakeAmplitude = 0.0f;
  float m_ShakeDuration = 0.0f;
  bool m_ShakeDown = false;
  bool m_Roll = false;
  float m_RollMaximum = 0.0f;
  float m_RollDuration = 0.0f;
  float m_RollAngle = 0.0f;
  bool m_RollBack = false;
  bool m_MouseDelay = false;
  CInputRecorder m_Recorder;
  bool m_SpaceMovement = false;
  std::int32_t m_SpaceDivisor = 0;
  // The threads that share a load's faces out: made by the first load, ended with the statics.
  std::unique_ptr<CDecodeHelpers> m_DecodeHelpers;
};

class CWarpItem : public CSceneItem {
 public:
  // Cursor positions in the cursor table, clockwise from the top-left; the centre last.
  enum Cursor : std::uint32_t {
    kTopLeft,
    kTop,
    kTopRight,
    kRight,
    kBottomRight,
    kBottom,
    kBottomLeft,
    kLeft,
    kCentre
  };
  // Largest face side: the texture routines take texel coordinates below 1024.
  static constexpr std::int32_t kMaxFace = kCeilingPanoramaFaceSide;
  // The item's own field of view, in degrees; a view record's (CWarpView) is in radians.
  static constexpr float kFov = 76.0f;

  CWarpItem();
  ~CWarpItem() override;

  void Reset() override;
  // Draws the cube into the back buffer, through the 3D device or the warp.
  void OnPaint() override;
  void Draw() { OnPaint(); }
  void Update(std::int32_t milliseconds) override;
  bool IsInside(float x, float y) override { return false; }
  void RestoreDisplay() override;
  bool Create(const char* name, const char* panorama, float x, float y, float width,
              float height) override;

  bool Loadpanorama(const char* file);
  void GoToView(const CWarpView& view, bool smooth);
  void SetCursors(std::int32_t centre, std::int32_t top, std::int32_t bottom, std::int32_t left,
                  std::int32_t right, std::int32_t topLeft, std::int32_t topRight,
                  std::int32_t bottomLeft, std::int32_t bottomRight);

  bool IsMoving() const { return m_Moving; }
  float Progress() const { return m_Progress; }
  const std::array<std::int32_t, 9>& Cursors() const { return m_Cursors; }
  // The cursor slot the last update selected; -1 when it selected none.
  std::int32_t SelectedCursor() const { return m_Selected; }
  std::array<CSpanRegion, CPanoramaCube::kFaces>& DirtyRegions() { return m_Dirty; }

  // In world/warp_item_record.h: only the loader and the code that reads a record include it.
  struct LoadedRecord;

  // Registry entries of the type name "CWarpItem".
  static bool Register();
  static bool Loader(CLevelFileReader& reader, LoadedRecord& loadedRecord);
  static CItem* Creater(LoadedRecord& loadedRecord, CModule* owner);

  static bool AllocJP6Loader(std::unique_ptr<CJP6Loader>& slot);
  // The cube camera's face side by the data set ("dataset" 0, 1, 2): 512, 768 or 1024.
  static std::int32_t DataSetFaceSize();
  static void FreePanorama();
  static void SetPosPlayer(float x, float y);
  static void SetSpeed(float speed);
  static void SetMouseVelocity(float velocity);
  static void LockCamera(bool lock);
  static void SetCameraScreen(float left, float right, float top, float bottom);
  static void SetCameraDeadScreen(float left, float right, float top, float bottom);
  static void LockWarp();
  static void UnlockWarp();
  static bool SetSmoothViewTime(std::int32_t milliseconds);
  static bool SetFocale(float degrees);
  static void StartShake(float amplitude, float duration);
  static void StopShake();
  static void StartRool(float maximum, float duration);
  static void StopRool();
  static void StartMouseDelay(std::int32_t delay);
  static void StopMouseDelay();
  static void StartSpaceMovement(std::int32_t divisor);
  static void StopSpaceMovement();
  // Written by the engine's cursor step: mouse centring in force over an active scene.
  static void SetCenterView(bool on);

  static CWarpStatics& Statics();
  // Fresh statics (tests).
  static void ResetStatics();

 private:
  void Select(std::uint32_t cursor);
  void EaseView();
  static void ApplyRoll();
  static void ShakeStep(std::int32_t elapsed);
  static void RollStep(std::int32_t elapsed);
  static void SpaceStep(std::int32_t milliseconds);
  static float UpAngle();
  static void LimitPitch();

  struct FaceRect {
    std::int32_t m_Top = 0, m_Bottom = 0, m_Right = 0, m_Left = 0;
    bool m_Visible = false;
  };

 public:
  std::array<FaceRect, CPanoramaCube::kFaces> m_FaceRects{};

 private:
  std::array<CSpanRegion, CPanoramaCube::kFaces> m_Dirty;
  float m_Fov = kFov;  // degrees
  CWarpView m_TargetView;
  float m_Progress = 0.0f;
  bool m_Moving = false;
  CQuaternion m_Start;
  std::array<std::int32_t, 9> m_Cursors{8, 8, 8, 8, 8, 8, 8, 8, 8};
  std::int32_t m_Selected = -1;
};
