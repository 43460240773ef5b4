/*
 * Lets the user choose the practice jurisdiction. A FlowLayout holds a TitleBlock and a DropDown.
 * The drop-down's index follows the watched locationProvider through showStored, which the
 * WidgetRef callback re-runs on every change. A choice starts a detached chooseLocation, which
 * saves the location and then shows the stored value again. It uses a QPointer in case the
 * selector was destroyed during the save.
 */
#include "app/features/settings/location_selector.h"

#include <algorithm>

#include <QPointer>
#include <QVBoxLayout>

#include "app/features/settings/saving.h"
#include "app/providers/account_settings_providers.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

constexpr int kTitleWidth = 500;

// The title and its grey line: 500 wide where the row has the room, narrower (the line
// wrapping) in a narrower one, such as the settings dialog in the smallest window.
class TitleBlock final : public QWidget {
 public:
  TitleBlock() { setMaximumWidth(kTitleWidth); }
  QSize sizeHint() const override { return {kTitleWidth, heightForWidth(kTitleWidth)}; }
  // Half the title width (250) is the least it asks for, so in a narrow row the block shrinks and
  // the hint wraps instead of forcing a wider row.
  QSize minimumSizeHint() const override { return {kTitleWidth / 2, QWidget::minimumSizeHint().height()}; }
};

// Position of the location in kLocationEntries, which is also its drop-down index. For example, eu
// gives 2, and a location not listed gives -1.
int entryOf(Locations location) {
  const auto found = std::find(kLocationEntries.begin(), kLocationEntries.end(), location);
  return found == kLocationEntries.end() ? -1 : static_cast<int>(found - kLocationEntries.begin());
}

// The container and notifier are taken as shared pointers by value, so they stay alive across the
// await even if the selector goes away.
QCoro::Task<void> chooseLocation(std::shared_ptr<state::Container> container, std::shared_ptr<Location> stored,
                                 Locations location, QPointer<LocationSelector> selector) {
  co_await saving(container, stored->setLocation(location));
  // Runs after the save settles and resets the drop-down to the watched value, so a choice that
  // was not stored does not stay shown. Skipped if the selector has been destroyed.
  if (selector) selector->showStored();
}

}  // namespace

LocationSelector::LocationSelector(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { showStored(); })) {
  setObjectName(QStringLiteral("LocationSelector"));
  auto* flow = new FlowLayout(this, 24, 12);
  auto* titleBlock = new TitleBlock;
  auto* column = new QVBoxLayout(titleBlock);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new ThemedLabel(QStringLiteral("Practice Location"), textFont(16, true)));
  auto* hint = new ThemedLabel(QStringLiteral("Select your practice jurisdiction (USA, Canada, Europe, or Other)"),
                               textFont(TextStyle::body), &Theme::secondaryText);
  hint->setWordWrap(true);
  column->addWidget(hint);
  flow->addWidget(titleBlock);
  buildPracticeLocationDropdown();
  flow->addWidget(_dropDown);
}

void LocationSelector::buildPracticeLocationDropdown() {
  QStringList labels;
  // Labels are listed in kLocationEntries order, so drop-down index i always means
  // kLocationEntries[i].
  for (Locations location : kLocationEntries) labels << QString::fromUtf8(locationLabel(location).data());
  _dropDown = new DropDown(labels);
  _dropDown->setObjectName(QStringLiteral("PracticeLocation"));
  _dropDown->setMinimumWidth(140);
  // The stored value is shown before the choice callback is attached.
  showStored();
  _dropDown->setOnChosen([this](int index) {
    async::startDetached(chooseLocation(_ref->container(), _ref->notifier(locationProvider), kLocationEntries[index],
                                        QPointer<LocationSelector>(this)));
  });
}

// Watching here subscribes the selector, so each later change of locationProvider runs showStored
// again.
void LocationSelector::showStored() { _dropDown->setCurrentIndex(entryOf(_ref->watch(locationProvider))); }

}  // namespace zovra::app
