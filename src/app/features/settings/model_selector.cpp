/*
 * Shows the stored model name in a drop-down and saves a new choice asynchronously. WidgetRef
 * re-runs showStored whenever the watched name changes. After a save has finished, showStored runs
 * again, so a failed save shows the previous entry once more.
 */
#include "app/features/settings/model_selector.h"

#include <QHBoxLayout>
#include <QPointer>

#include "app/features/settings/saving.h"
#include "app/providers/account_settings_providers.h"
#include "app/widgets/overlays.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

// The QPointer turns null if the selector is destroyed while the save is awaited; the container
// and the notifier are held by the coroutine itself.
QCoro::Task<void> chooseModel(std::shared_ptr<state::Container> container, std::shared_ptr<ModelName> model,
                              std::string name, QPointer<ModelSelector> selector) {
  co_await saving(container, model->setString(std::move(name)));
  // Reads the store again, so a choice that could not be saved is replaced by the stored name.
  if (selector) selector->showStored();
}

}  // namespace

ModelSelector::ModelSelector(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { showStored(); })) {
  setObjectName(QStringLiteral("ModelSelector"));
  QStringList names;
  // The list's positions match kModelEntries, so the index passed to onChosen selects the entry
  // directly.
  for (const char* name : kModelEntries) names << QString::fromLatin1(name);
  _dropDown = new DropDown(names);
  _dropDown->setObjectName(QStringLiteral("ModelName"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(_dropDown);
  _dropDown->setOnChosen([this](int index) {
    async::startDetached(chooseModel(_ref->container(), _ref->notifier(modelNameProvider), kModelEntries[index],
                                     QPointer<ModelSelector>(this)));
  });
  showStored();
}

void ModelSelector::showStored() {
  // Watching subscribes the ref, so a later change to the name calls this method again.
  const std::string stored = _ref->watch(modelNameProvider);
  // Remains -1 when the stored name matches no entry, and the drop-down then shows no choice.
  int index = -1;
  for (std::size_t i = 0; i < kModelEntries.size(); ++i) {
    if (stored == kModelEntries[i]) index = static_cast<int>(i);
  }
  _dropDown->setCurrentIndex(index);
}

}  // namespace zovra::app
