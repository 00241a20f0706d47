/*
 * Fakes a 3D platform so tests can run the renderer without a real card. A recording device keeps
 * the last value of each render and stage state, a log of calls as short strings, and a copy of
 * each drawn triangle list. A fake display reports a vendor the test chooses and hands out a
 * device-less 3D system. The fixture installs the fake system in SetUp, captures debug output into
 * a shared list, lets a test pick a device record with InstallDevice, and undoes all of it in
 * TearDown. TestRenderer feeds the renderer a context whose file opener reads from a scratch
 * folder.
 */
#pragma once
// A renderer over a recording 3D device: the device keeps every state it is given (and the
// order of the calls), each drawn triangle list, and answers as a card of a chosen vendor; the
// display object makes memory surfaces. Data files come from a scratch folder.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/directx_layer.h"
#include "framework/log.h"
#include "render3d/renderer.h"
#include "support/temp_dir.h"

namespace render3dtest {

using platform::D3DRenderState;
using platform::D3DStageState;
using platform::HResult;

// Each setter stores its value in a map and logs a string, "R<state>=<value>",
// "S<stage>.<state>=<value>", "T<stage>", "Begin", "End" or "Draw<count>", which tests compare in
// order.
class RecordingDevice final : public platform::IDirect3DDevice {
 public:
  HResult SetRenderState(D3DRenderState state, std::uint32_t value) override {
    m_Render[static_cast<std::uint32_t>(state)] = value;
    m_Calls.push_back("R" + std::to_string(static_cast<std::uint32_t>(state)) + "=" +
                      std::to_string(value));
    return platform::DD_OK;
  }
  // Reports 0xFFFFFFFF for a state that was never set, the same as Render.
  HResult GetRenderState(D3DRenderState state, std::uint32_t* value) override {
    *value = Render(state);
    return platform::DD_OK;
  }
  HResult SetTextureStageState(std::uint32_t stage, D3DStageState state,
                               std::uint32_t value) override {
    m_Stage[{stage, static_cast<std::uint32_t>(state)}] = value;
    m_Calls.push_back("S" + std::to_string(stage) + "." +
                      std::to_string(static_cast<std::uint32_t>(state)) + "=" +
                      std::to_string(value));
    return platform::DD_OK;
  }
  HResult SetTexture(std::uint32_t stage,
                     std::shared_ptr<platform::IDirect3DTexture> texture) override {
    // Keeps only a raw pointer for identity checks and records no stage, so a later call on any
    // stage replaces it.
    m_Texture = texture.get();
    m_Calls.push_back("T" + std::to_string(stage));
    return platform::DD_OK;
  }
  HResult BeginScene() override {
    m_Calls.push_back("Begin");
    return platform::DD_OK;
  }
  HResult EndScene() override {
    m_Calls.push_back("End");
    return platform::DD_OK;
  }
  // Fails the test on any primitive type, vertex format or flags other than these fixed values,
  // then copies count vertices, reading the buffer as CBatchVertex.
  HResult DrawPrimitive(platform::D3DPrimitiveType type, std::uint32_t format, const void* vertices,
                        std::uint32_t count, std::uint32_t flags) override {
    EXPECT_EQ(type, platform::D3DPrimitiveType::kTriangleList);
    EXPECT_EQ(format, 0x2C4u);
    EXPECT_EQ(flags, 0x18u);
    const auto* first = static_cast<const CBatchVertex*>(vertices);
    m_Draws.emplace_back(first, first + count);
    m_Calls.push_back("Draw" + std::to_string(count));
    return platform::DD_OK;
  }

  // The 0xFFFFFFFF sentinel lets a test tell "never written" apart from a written zero.
  std::uint32_t Render(D3DRenderState state) const {
    const auto it = m_Render.find(static_cast<std::uint32_t>(state));
    return it == m_Render.end() ? 0xFFFFFFFF : it->second;
  }
  std::uint32_t Stage(std::uint32_t stage, D3DStageState state) const {
    const auto it = m_Stage.find({stage, static_cast<std::uint32_t>(state)});
    return it == m_Stage.end() ? 0xFFFFFFFF : it->second;
  }

  std::map<std::uint32_t, std::uint32_t> m_Render;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> m_Stage;
  platform::IDirect3DTexture* m_Texture = nullptr;
  std::vector<std::string> m_Calls;
  std::vector<std::vector<CBatchVertex>> m_Draws;
};

class NoDevices final : public platform::IDirect3DSystem {
 public:
  // Enumerates no devices and no depth formats.
  HResult EnumDevices(const platform::Direct3DDeviceCallback&) override { return platform::DD_OK; }
  HResult EnumZBufferFormats(const platform::Guid&, const platform::PixelFormatCallback&) override {
    return platform::DD_OK;
  }
};

// A display object that makes memory surfaces and names its card's vendor.
class FakeDisplay final : public platform::IDisplayDriver {
 public:
  // Leaves both caps structures untouched.
  HResult GetCaps(platform::DDCaps* hardware, platform::DDCaps* emulation) override {
    return platform::DD_OK;
  }
  HResult EnumDisplayModes(const platform::DisplayModeCallback&) override {
    return platform::DD_OK;
  }
  HResult QueryDirect3D(std::shared_ptr<platform::IDirect3DSystem>* direct3D) override {
    *direct3D = std::make_shared<NoDevices>();
    return platform::DD_OK;
  }
  HResult GetDeviceIdentifier(platform::DDDeviceIdentifier* identifier,
                              std::uint32_t flags) override {
    // Fills in only the vendor id; a test sets m_Vendor before InitDevice to change the reported
    // card.
    identifier->vendorId = m_Vendor;
    return platform::DD_OK;
  }
  std::uint32_t m_Vendor = 0x1234;
};

class FakeSystem final : public platform::IDirectXSystem {
 public:
  // One driver, with a null GUID, so the fixture's DriverBegin selects this one.
  HResult EnumerateDrivers(const platform::DriverCallback& callback) override {
    callback(nullptr, "Fake", "display");
    return platform::DD_OK;
  }
  HResult CreateDisplayDriver(const platform::Guid*,
                              std::shared_ptr<platform::IDisplayDriver>* driver) override {
    *driver = m_Display;
    return platform::DD_OK;
  }
  HResult CreateInput(std::uint32_t, std::shared_ptr<platform::IInputSystem>*) override {
    return platform::DDERR_UNSUPPORTED;
  }
  std::shared_ptr<FakeDisplay> m_Display = std::make_shared<FakeDisplay>();
};

// The renderer with a context of the test's choosing; files come from a scratch folder.
class TestRenderer : public C3DRenderer {
 public:
  // The scratch folder is held by reference and must outlive the renderer.
  explicit TestRenderer(const testsupport::TempDir& dir) : m_Dir(dir) {
    m_Context.textureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    m_Context.displayFormat = CPixelFormat(kPixelFormatR5G6B5);
    // Logs each requested name as given, turns backslashes into slashes and opens the file in
    // binary mode under the scratch folder; a file that cannot be opened yields nullptr rather
    // than a closed stream.
    m_Context.open = [this](const std::string& name) -> std::unique_ptr<std::istream> {
      m_Opened.push_back(name);
      std::string path = name;
      for (char& c : path) c = c == '\\' ? '/' : c;
      auto file = std::make_unique<std::ifstream>(m_Dir.path() / path, std::ios::binary);
      if (!file->is_open()) return nullptr;
      return file;
    };
  }
  C3DRendererContext m_Context;
  std::vector<std::string> m_Opened;

 protected:
  // Returns a copy on each call, so changes a test makes to m_Context after construction still
  // take effect on the next call.
  C3DRendererContext Context() const override { return m_Context; }

 private:
  const testsupport::TempDir& m_Dir;
};

// A function-local static shared by every test; SetUp clears it so lines from earlier tests do not
// carry over.
inline std::vector<std::string>& DebugLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Installs the fake display object and the recording device, with a device record whose
// triangle capabilities the test sets; everything is released afterwards.
class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    // The system must be installed before the driver is chosen, because DriverBegin enumerates
    // through it.
    platform::SetDirectXSystem(&m_System);
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    DebugLines().clear();
    SetDebugStreamOutput([](const char* text) { DebugLines().push_back(text); });
  }
  void TearDown() override {
    // Undone in reverse order; the layer must let go of m_System before that member is destroyed
    // with the fixture.
    SetDebugStreamOutput(nullptr);
    ResetDirectXLayer();
    platform::SetDirectXSystem(nullptr);
  }

  // Selects a device record and installs the recording device.
  void InstallDevice(const platform::D3DDeviceDesc& hardware,
                     const platform::D3DDeviceDesc& software = {}) {
    // A record built from the default description can be passed for either side; the software side
    // defaults to empty.
    Direct3DDeviceRecord record;
    record.m_Hardware = hardware;
    record.m_Software = software;
    // The record is selected first and the recording device is installed after it.
    CDirect3D::SelectDevice(record);
    CDirect3DDevice::Set(m_Device);
  }

  testsupport::TempDir m_Dir;
  FakeSystem m_System;
  // Shared so the renderer's device pointer and the test's inspection point at the same recorder.
  std::shared_ptr<RecordingDevice> m_Device = std::make_shared<RecordingDevice>();
};

}  // namespace render3dtest
