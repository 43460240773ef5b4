#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "app/features/settings/note_order.h"
#include "state/container.h"
#include "state/widget_ref.h"

class QLabel;
class QVBoxLayout;

namespace zovra::app {

class Button;

// The editor of the note insertion sequence: the entries in order, each with a drag handle (the
// only place a drag starts), its 1-based position, icon, title, tag and remove button; "Add Tab",
// the section menu of the section keys still missing, and "Reset to Default". The shown entries
// lead the store by one write: an edit shows at once and the whole new sequence is written
// without waiting. They follow the store whenever it gives a sequence whose keys differ from
// theirs; a write that fails is shown ("Could not save: ...") and the entries show the stored
// sequence again.
class NoteInsertionOrderManager final : public QWidget {
 public:
  explicit NoteInsertionOrderManager(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  const std::vector<NoteOrderItem>& items() const { return _items; }
  // The section keys the menu offers now, in its order.
  std::vector<std::string> missingSections() const;

  void addTab();
  void addSection(const std::string& key);
  void removeEntry(const std::string& id);
  // The drag's report: the entry at `oldIndex` was dropped into the gap `gap`.
  void moveEntry(std::size_t oldIndex, std::size_t gap);
  void resetToDefault();

  // The row of an entry, by its id; null when it is not shown.
  QWidget* rowOf(const std::string& id) const;
  Button* sectionButton() const { return _sectionButton; }
  // The entry being dragged, if a drag runs.
  std::optional<std::string> dragging() const;

  // The drag of an entry's handle, in global coordinates.
  void beginDrag(const std::string& id, QPoint globalPosition);
  void dragTo(QPoint globalPosition);
  void endDrag(QPoint globalPosition);

 private:
  void follow();
  void syncWith(const std::vector<std::string>& stored);
  void apply(std::vector<NoteOrderItem> items);
  void rebuildRows();
  void updateSectionButton();
  void openSectionMenu();
  void cancelDrag();
  // The gap under `globalPosition`, counted before the move.
  std::size_t gapAt(QPoint globalPosition) const;
  void placeDragIndicator(std::size_t gap);
  void showStored();
  static QCoro::Task<void> write(std::shared_ptr<state::Container> container, std::vector<std::string> keys,
                                 QPointer<NoteInsertionOrderManager> manager);
  static QCoro::Task<void> reset(std::shared_ptr<state::Container> container,
                                 QPointer<NoteInsertionOrderManager> manager);

  state::WidgetRef* _ref;
  std::vector<NoteOrderItem> _items;
  QVBoxLayout* _list;
  Button* _sectionButton;
  std::vector<QWidget*> _rows;
  bool _shown = false;  // the entries were taken from the store once
  struct Drag {
    std::string id;
    std::size_t oldIndex;
    QPoint grabOffset;
    QPointer<QLabel> ghost;
    QPointer<QWidget> indicator;
  };
  std::optional<Drag> _drag;
};

}  // namespace zovra::app
