/*
 * Fills the small window with a patient picker or a strip. When the window is tall enough, it
 * shows a MiniPatientList picker. Otherwise it shows a strip: the recent tasks over a bar with the
 * session button, the patient's name and a drag handle, or a loading or error page in its place.
 * changed runs on watched values and, by way of scheduleChange, on changes of the route's patient.
 * It computes a StripState, then chooseLayout and updateStrip replace widgets only when the mode
 * or the state differs. Window resizes come in through the event filter to choose the mode again
 * and recut the corners.
 */
#include "app/features/mini_app/mini_app.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include "app/features/ai_tasks/task_list_widget.h"
#include "app/features/mini_app/mini_patient_list.h"
#include "app/features/mini_app/strip_session_button.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/recent_tasks.h"
#include "app/providers/selected_patient.h"
#include "app/services/platform_plugins.h"
#include "app/widgets/card.h"
#include "app/widgets/drag_area.h"
#include "app/widgets/error_in_words.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/spinner.h"
#include "app/window/strip_window.h"
#include "async/detached.h"
#include "async/loop.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// The picker appears only at heights above kPickerHeightLimit.
constexpr int kPickerFromHeight = static_cast<int>(kPickerHeightLimit) + 1;
// The height the window is asked to grow to when the label is clicked.
constexpr double kPickerRequest = 300;

// The bar's label: bold, one line, cut with an ellipsis, at the left; cut, it is whole in its
// tooltip.
class LabelButton final : public QAbstractButton {
 public:
  explicit LabelButton(const QString& text) {
    setObjectName(QStringLiteral("StripLabel"));
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
  }
  QSize sizeHint() const override { return {120, 40}; }
  QSize minimumSizeHint() const override { return {24, 40}; }
  QString shownText() const {
    // The 16 px matches the 8 px padding on each side that paint leaves.
    return QFontMetrics(textFont(TextStyle::body, true)).elidedText(text(), Qt::ElideRight, width() - 16);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QAbstractButton::resizeEvent(event);
    // The tooltip is recomputed only on resize, since the text is set once, in the constructor.
    setToolTip(shownText() == text() ? QString() : text());
  }
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hover and pressed fills are drawn only while the button is enabled.
    if (isEnabled() && (underMouse() || isDown())) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(isDown() ? theme.pressed : theme.hover);
      painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    painter.setFont(textFont(TextStyle::body, true));
    painter.setPen(isEnabled() ? theme.primary : theme.secondaryText);
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
  }
};

}  // namespace

MiniApp::MiniApp(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent),
      _ref(new state::WidgetRef(this, container, [this] { changed(); })),
      _container(std::move(container)) {
  setObjectName(QStringLiteral("MiniApp"));
  setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The top-level window is watched from the start, and again in showEvent in case the widget was
  // reparented.
  watchWindow();
  changed();
}

MiniApp::~MiniApp() {
  // The mask is cleared only if cutCorners set one.
  if (_masked && _window) _window->clearMask();
}

void MiniApp::watchWindow() {
  QWidget* top = window();
  // When the widget is moved under another top-level window, the filter is moved with it.
  if (top == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = top;
  _window->installEventFilter(this);
}

void MiniApp::showEvent(QShowEvent* event) {
  watchWindow();
  QWidget::showEvent(event);
  chooseLayout();
  cutCorners();
}

bool MiniApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) {
    chooseLayout();
    cutCorners();
  }
  // Returning false lets the window handle its resize as usual.
  return false;
}

void MiniApp::scheduleChange() {
  // Several patient changes before the loop's next turn lead to one changed call.
  if (_changePending) return;
  _changePending = true;
  // A later turn, as for the watched values: the patient may change in the middle of a build.
  async::postToLoop([self = QPointer<MiniApp>(this)] {
    // The QPointer stops the call if the widget was deleted before the posted call ran.
    if (!self) return;
    self->_changePending = false;
    self->changed();
  });
}

void MiniApp::changed() {
  const std::string routePatientId = _ref->watch(selectedPatientIdProvider);
  console::printLine("building miniapp with id " + routePatientId);
  // Taking the size via watch makes a change in the recent tasks run changed again.
  taskCountChanged(_ref->watch(recentTasksProvider).size());
  _sessionPatient = _ref->watch(aISelectedPatientIdProvider);
  _state = stripState(routePatientId);
  chooseLayout();
  updateStrip();
}

void MiniApp::taskCountChanged(std::size_t count) {
  // Only a real change of the count can ask for a resize.
  if (_taskCount == count) return;
  _taskCount = count;
  if (_firstRun) {
    _firstRun = false;
    // A strip made with no task keeps the size the window was given.
    if (count == 0) return;
  }
  // The request to grow the window to fit the strip for this many tasks runs detached; nothing
  // waits for it.
  async::startDetached(tryResizeUpwards(*_container, stripHeight(count)));
}

MiniApp::StripState MiniApp::stripState(const std::string& routePatientId) {
  // For route "0" no patient is followed and the bar offers the picker.
  if (routePatientId == "0") {
    followPatient({});
    return {StripState::Kind::strip, QStringLiteral("Start / Select Patient"), std::nullopt};
  }
  followPatient(routePatientId);
  const auto patient = _container->read(patientProvider(routePatientId));
  // The patient's data gives its name; an error gives the error page; still loading gives the
  // spinner.
  return patient.when(
      [&](const Patient& data) {
        return StripState{StripState::Kind::strip, QString::fromStdString(data.name()), routePatientId};
      },
      [&](std::exception_ptr error) {
        // The error's text names keys and codes, never what the patient's record holds; C++
        // keeps no trace of where an exception was thrown.
        console::printLine("\n\nerror in miniapp: " + async::errorText(error) + ", \n\nstack trace: none recorded");
        return StripState{StripState::Kind::error, QStringLiteral("Error: ") + errorInWords(error, "the strip"),
                          std::nullopt};
      },
      [&] { return StripState{StripState::Kind::loading, {}, std::nullopt}; });
}

// Watches the route's patient only: a patient left behind is let go.
void MiniApp::followPatient(const std::string& patientId) {
  // The old listener is cancelled before a new one is set, and an empty id ends the listening.
  if (patientId == _followed) return;
  _followed = patientId;
  _patientChanges.cancel();
  if (patientId.empty()) return;
  _patientChanges = _container->listen(patientProvider(patientId), [this](const auto&, const auto&) { scheduleChange(); });
}

void MiniApp::chooseLayout() {
  // The picker needs a known window tall enough for it, and MiniApp must not be that window
  // itself.
  const bool picker = _window && _window->height() >= kPickerFromHeight && _window != this;
  // The content is rebuilt only on the first call or when the mode flips. Button pointers and the
  // built state are cleared because they belong to the deleted content, which also forces the next
  // strip build.
  if (_current && picker == _pickerShown) return;
  _pickerShown = picker;
  delete _current;
  _labelButton = nullptr;
  _sessionButton = nullptr;
  _builtState.reset();
  if (picker) {
    _current = new MiniPatientList(_container);
  } else {
    _current = buildStrip().release();
  }
  layout()->addWidget(_current);
}

void MiniApp::updateStrip() {
  if (_pickerShown) return;
  // The strip is rebuilt only when the state differs from the one it was built for. Otherwise only
  // the buttons are updated.
  if (_builtState != _state) {
    delete _current;
    _current = buildStrip().release();
    layout()->addWidget(_current);
  }
  // The label cannot open the picker while a session has a patient.
  if (_labelButton) _labelButton->setEnabled(!_sessionPatient);
  if (_sessionButton) _sessionButton->setStripPatient(_state.patientId);
}

std::unique_ptr<QWidget> MiniApp::buildStrip() {
  _builtState = _state;
  _labelButton = nullptr;
  _sessionButton = nullptr;
  // Whatever stands in the strip's place still moves the window and brings the large window
  // back: a strip stuck on an error would leave the physician no way out of it.
  auto area = std::make_unique<DragArea>(_container->read(windowControlProvider));
  area->setOnDoubleTap([this] { restoreLargeWindow(); });
  if (_state.kind == StripState::Kind::loading) {
    area->setObjectName(QStringLiteral("StripLoading"));
    auto* centre = new QHBoxLayout(area.get());
    centre->addWidget(new Spinner(24), 0, Qt::AlignCenter);
    return area;
  }
  if (_state.kind == StripState::Kind::error) {
    area->setObjectName(QStringLiteral("StripErrorPage"));
    auto* column = new QVBoxLayout(area.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The words are short enough for two lines of the bar.
    auto* text = new ThemedLabel(_state.text, textFont(TextStyle::caption), &Theme::error);
    text->setObjectName(QStringLiteral("StripError"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setContentsMargins(12, 4, 12, 4);
    column->addWidget(text);
    return area;
  }

  area->setObjectName(QStringLiteral("Strip"));
  auto* column = new QVBoxLayout(area.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new TaskListWidget(_container, true));

  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("StripBar"));
  bar->setFixedHeight(static_cast<int>(kStripBarHeight));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 5, 2, 5);
  row->setSpacing(4);
  _sessionButton = new StripSessionButton(_container);
  _sessionButton->setStripPatient(_state.patientId);
  row->addWidget(_sessionButton, 0, Qt::AlignVCenter);
  auto* label = new LabelButton(_state.text);
  connect(label, &LabelButton::clicked, this, [this] { openPicker(); });
  label->setEnabled(!_sessionPatient);
  _labelButton = label;
  row->addWidget(label, 1, Qt::AlignVCenter);
  auto* handle = new IconView(Icon::dragHandle, 16, &Theme::secondaryText);
  handle->setObjectName(QStringLiteral("DragHandle"));
  row->addWidget(handle, 0, Qt::AlignTop | Qt::AlignRight);
  column->addWidget(bar);

  // Ownership of the area passes to the widget returned by scrollable, which is returned in its
  // place.
  auto* scroll = scrollable(area.release());
  scroll->setObjectName(QStringLiteral("StripScroll"));
  return std::unique_ptr<QWidget>(scroll);
}

void MiniApp::openPicker() { async::startDetached(tryResizeUpwards(*_container, kPickerRequest)); }

void MiniApp::restoreLargeWindow() { async::startDetached(restoreLargeWindowFromStrip(*_container)); }

void MiniApp::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half-pixel inset puts the 1 px outline on pixel centres, so the antialiased edge stays
  // sharp.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, theme.surface);
  painter.setPen(QPen(theme.outline, 1));
  painter.drawPath(shape);
}

// A window that can be translucent shows the corners this paints as transparent; any other is
// cut to the rounded shape, or its square corners would show.
void MiniApp::cutCorners() {
  // Nothing is cut when there is no window, when MiniApp is itself the window, or while it is
  // hidden.
  if (!_window || _window == this || !isVisible()) return;
  const QWindow* handle = _window->windowHandle();
  if (handle && handle->format().hasAlpha()) return;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(_window->rect()), kCornerRadius, kCornerRadius);
  // The mask is a polygon approximating the rounded outline, since a region cannot hold curves.
  _window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
  _masked = true;
}

}  // namespace zovra::app
