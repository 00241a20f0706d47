#pragma once
// The display the tests of items, pages and saves, and the fuzz targets that draw, draw on: the
// fake system of tests/framework/fake_directx.h with one driver, "display", selected on a fresh
// display layer, so that every surface is a memory surface. A fixture installs it in its SetUp
// and removes it in its TearDown.
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "platform/display/directx_system.h"
#include "tests/framework/fake_directx.h"

namespace testsupport {

class FakeDisplay {
 public:
  void Install() {
    ResetDirectXLayer();
    fakedx::Driver driver;
    driver.name = "display";
    m_System.drivers = {driver};
    platform::SetDirectXSystem(&m_System);
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
  }
  void Remove() {
    ResetDirectXLayer();
    platform::SetDirectXSystem(nullptr);
  }

 private:
  fakedx::System m_System;
};

}  // namespace testsupport
