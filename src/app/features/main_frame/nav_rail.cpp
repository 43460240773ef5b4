/*
 * Builds the rail as one column: a header that switches between its full and short forms by the
 * window's height, the search field over the two filter buttons, the patient list stretched over
 * the remaining height, and, if one is supplied, the task list. The search field writes
 * searchQueryProvider and the filter buttons write searchCompletedProvider in the rail's
 * container. refresh watches searchCompletedProvider and recolours the buttons, and the WidgetRef
 * is handed refresh as its callback.
 */
#include "app/features/main_frame/nav_rail.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/features/main_frame/header_band.h"
#include "app/features/main_frame/main_frame_slots.h"
#include "app/features/main_frame/patient_list_view.h"
#include "app/features/main_frame/user_tile.h"
#include "app/features/session/session_buttons.h"
#include "app/providers/fb_patient_list.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/icons.h"
#include "app/widgets/size_switch.h"

namespace zovra::app {
namespace {

constexpr int kPadding = 10;

QLineEdit* newSearchField(const std::string& text) {
  const Theme& theme = Theme::current();
  auto* field = new QLineEdit(QString::fromStdString(text));
  field->setObjectName(QStringLiteral("PatientSearch"));
  field->setPlaceholderText(QStringLiteral("Search patients..."));
  field->setFont(textFont(TextStyle::body));
  field->setClearButtonEnabled(true);
  field->addAction(QIcon(iconPixmap(Icon::search, 18, theme.secondaryText, field->devicePixelRatioF())),
                   QLineEdit::LeadingPosition);
  field->setMinimumHeight(36);
  // The small minimum width lets the field shrink with a narrow rail.
  field->setMinimumWidth(40);
  // The transparent border at rest takes the same pixel as the focus border, so the text does not
  // shift when the field gains focus.
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid transparent;"
                                      " border-radius: 8px; padding: 0px 6px; }"
                                      "QLineEdit:focus { border: 1px solid %3; background: %4; }")
                           .arg(theme.surfaceVariant.name(), theme.onSurface.name(), theme.primary.name(),
                                theme.surface.name()));
  return field;
}

Button* filterButton(const QString& text, const char* name) {
  auto* button = new Button(text, Button::Kind::text);
  button->setObjectName(QLatin1String(name));
  button->setCompact(true);
  button->setMinimumWidth(8);
  // With the horizontal size hint ignored, the two buttons share the row by their stretch of 1
  // each, whatever their text would ask for.
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return button;
}

}  // namespace

NavRail::NavRail(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })) {
  setObjectName(QStringLiteral("NavRail"));
  setMinimumWidth(1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Each form is built afresh by buildHeader: false gives the full form with the start button
  // under the band, true the short one with the start button inside it.
  _header = new SizeSwitch(SizeSwitch::Measure::windowHeight, kFullHeaderFrom, [this] { return buildHeader(false); },
                           [this] { return buildHeader(true); });
  column->addWidget(_header);

  auto* tools = new QWidget;
  auto* toolColumn = new QVBoxLayout(tools);
  toolColumn->setContentsMargins(kPadding, 6, kPadding, 4);
  toolColumn->setSpacing(4);
  // The field shows the search in force, so the list is never filtered by a text nobody sees.
  _search = newSearchField(_ref->read(searchQueryProvider));
  // Every edit, including a press on the clear button, is written to searchQueryProvider as a
  // std::string.
  QObject::connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _ref->notifier(searchQueryProvider)->setState(text.toStdString());
  });
  toolColumn->addWidget(_search);
  auto* filters = new QHBoxLayout;
  filters->setSpacing(4);
  _active = filterButton(QStringLiteral("Active"), "ActiveFilter");
  _completed = filterButton(QStringLiteral("Completed"), "CompletedFilter");
  // The buttons only set the filter state; their colours follow through refresh.
  QObject::connect(_active, &Button::clicked, this, [this] { _ref->notifier(searchCompletedProvider)->setState(false); });
  QObject::connect(_completed, &Button::clicked, this,
                   [this] { _ref->notifier(searchCompletedProvider)->setState(true); });
  filters->addWidget(_active, 1);
  filters->addWidget(_completed, 1);
  toolColumn->addLayout(filters);
  column->addWidget(tools);

  _list = new PatientListView(_ref->container());
  column->addWidget(_list, 1);

  // The default builder returns null, in which case neither the divider nor a task list is added
  // and taskList() stays null. Otherwise the released widget is reparented to the rail by the
  // layout.
  if (auto taskList = _ref->read(railTaskListProvider)(_ref->container())) {
    column->addWidget(divider());
    _taskList = taskList.release();
    column->addWidget(_taskList);
  }
  // refresh reads _active and _completed, so the first colouring can only run here, after both
  // exist.
  refresh();
}

std::unique_ptr<QWidget> NavRail::buildHeader(bool compact) {
  auto top = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(top.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* band = new HeaderBand;
  band->setObjectName(compact ? QStringLiteral("CompactRailHeader") : QStringLiteral("RailHeader"));
  auto* line = new QHBoxLayout(band);
  line->setContentsMargins(6, 6, compact ? kPadding : 6, 6);
  line->setSpacing(8);
  // In the full form the user tile takes the band's spare width; in the short form the start
  // button beside it does.
  line->addWidget(new UserTile(_ref->container(), compact), compact ? 0 : 1);
  if (compact) line->addWidget(new BeginActionButton(_ref->container(), true), 1);
  column->addWidget(band);
  if (!compact) {
    auto* start = new BeginActionButton(_ref->container(), false);
    // The margins indent the full start button by the rail's padding, lining it up with the search
    // field.
    start->setContentsMargins(kPadding, 8, kPadding, 2);
    column->addWidget(start);
  }
  return top;
}

bool NavRail::isHeaderCompact() const { return _header->isCompact(); }

void NavRail::refresh() {
  const bool completed = _ref->watch(searchCompletedProvider);
  // The filter in force gets blue and the other grey: with completed true, Completed is blue and
  // Active grey.
  _active->setColors(&Theme::primary, completed ? &Theme::grey : &Theme::blue);
  _completed->setColors(&Theme::primary, completed ? &Theme::blue : &Theme::grey);
}

}  // namespace zovra::app
