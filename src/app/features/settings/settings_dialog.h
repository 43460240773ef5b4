#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "routing/overlay_layer.h"
#include "state/container.h"
#include "state/widget_ref.h"

class QVBoxLayout;

namespace zovra::app {

// The tabs of the settings dialog, in the rail's order.
enum class SettingsTab { profile, settings, notePrefs, about, signOut, developer };

// "SettingsTab." and the tab's name.
std::string toString(SettingsTab tab);

// The settings dialog: a rail of tabs at the left and the selected tab's view at the right,
// at most 700 x 500. It keeps no settings of its own: every value comes from a provider and
// every change goes through the Application core's notifiers. Each opening starts on Profile;
// a tab's view is built when the tab is selected and destroyed when another is, or when the
// dialog ends. The Developer tab is offered only for a developer's record (also the one held
// while it is read anew); a tab no longer offered falls back to Profile.
class SettingsDialog final : public QWidget {
 public:
  static constexpr int kMaximumWidth = 700;
  static constexpr int kMaximumHeight = 500;

  explicit SettingsDialog(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  const std::vector<SettingsTab>& tabs() const { return _tabs; }
  int selectedIndex() const { return _selected; }
  SettingsTab selectedTab() const { return _tabs[static_cast<std::size_t>(_selected)]; }
  // Selects the tab at `index` of tabs(), as its rail entry does.
  void select(int index);
  // The selected tab's view.
  QWidget* content() const { return _content; }
  QWidget* rail() const { return _rail; }

  // Ends the dialog.
  void close();

  QSize sizeHint() const override;

 private:
  void build();
  void rebuildRail();
  void showSelected();

  std::unique_ptr<QWidget> buildContent(SettingsTab tab);
  std::unique_ptr<QWidget> buildProfileView();
  std::unique_ptr<QWidget> buildSettingsView();
  std::unique_ptr<QWidget> buildNotePreferencesView();
  std::unique_ptr<QWidget> buildAboutView();
  std::unique_ptr<QWidget> buildSignOutView();
  std::unique_ptr<QWidget> buildDeveloperView();

  state::WidgetRef* _ref;
  std::vector<SettingsTab> _tabs;
  int _selected = 0;
  QWidget* _rail;
  QVBoxLayout* _railEntries;
  QVBoxLayout* _page;
  QWidget* _content = nullptr;
  std::vector<SettingsTab> _railTabs;
  int _railSelected = -1;
  std::optional<SettingsTab> _shownTab;
};

// Opens the settings dialog over the window of `from`, in the window: a dialog route of the
// root navigator when `from` lies inside the router's view, so that leaving main mode (which
// pops every page above the first) ends it. The main frame's user tile calls this.
routing::Overlay* showSettingsDialog(QWidget& from, std::shared_ptr<state::Container> container);

}  // namespace zovra::app
