#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class NoteInsertionOrderManager;
class PreferenceTextField;

// The settings dialog's "Note Prefs" tab: the preliminary phrase, the insertion-sequence editor,
// the six per-section instructions and the three example notes. Each field shows its stored
// preference and saves through its setter when it loses the focus.
class NotePreferencesView final : public QWidget {
 public:
  explicit NotePreferencesView(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // In order: "Prelim", the six sections, "Example Note 1" to "3".
  const std::vector<PreferenceTextField*>& fields() const { return _fields; }
  NoteInsertionOrderManager* orderManager() const { return _orderManager; }

 private:
  void follow();

  state::WidgetRef* _ref;
  std::vector<PreferenceTextField*> _fields;
  NoteInsertionOrderManager* _orderManager;
};

}  // namespace zovra::app
