#include "framework/directdraw_window.h"

void CDirectDrawWindow::ReleaseSurfaces() {}

CDirectDrawWindow* CurrentWindow = nullptr;
