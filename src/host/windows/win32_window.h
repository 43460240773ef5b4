#pragma once

#include <windows.h>

#include <string>

namespace zovra::host {

// The host's one top-level window: DPI-scaled from the monitor it opens on, its title bar in
// the user's light or dark mode, and one child window (the engine's view) filling its client
// area. Every message reaches HandleMessage.
class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window hidden; origin and size in logical pixels, scaled to the DPI of the
  // monitor nearest the origin. An earlier window of this object is destroyed first. False
  // when the window, or what OnWindowCreated builds in it, cannot be created.
  bool CreateTopLevel(const std::wstring& title, POINT origin, SIZE size);
  // Shows the window; true when it was visible before.
  bool ShowTopLevel();
  void DestroyTopLevel();
  void EmbedChildWindow(HWND child);
  RECT ClientArea() const;
  void SetQuitWhenClosed(bool quitWhenClosed);

  HWND WindowHandle() const { return _window; }
  HWND ChildWindowHandle() const { return _child; }
  // The Win32Window objects in existence.
  static int LiveWindowCount();

  static LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The last step of CreateTopLevel.
  virtual bool OnWindowCreated();
  virtual void OnWindowDestroy();

 private:
  bool _quitWhenClosed = false;
  HWND _window = nullptr;
  HWND _child = nullptr;
};

// The class every host window belongs to.
inline constexpr const wchar_t* kHostWindowClassName = L"ENGINE_HOST_MAIN_WINDOW";

// Gives the title bar the user's app mode: dark when "AppsUseLightTheme" is 0, light otherwise;
// without the value the system default stays.
void ApplyThemeToTitleBar(HWND window);

}  // namespace zovra::host
