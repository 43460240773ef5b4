#pragma once

class QScreen;

namespace zovra::ui {

// The monitor's DPI, 96 meaning 100 %.
int monitorDpi(const QScreen* screen);

}  // namespace zovra::ui
