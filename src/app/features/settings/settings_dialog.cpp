/*
 * Runs the settings dialog: a rail of tab entries, a one-pixel divider and a page area that shows
 * the selected tab's view inside a scroll area. build() runs at construction and again whenever
 * the user record it watches changes. It works out the tab list (Developer only for a developer
 * record), clamps the selection, rebuilds the rail only when the tabs or the selection changed,
 * and replaces the page only when the selected tab changed. Each tab's view is made fresh by
 * buildContent and deleted as soon as another tab is shown. Actions that outlive the dialog
 * (opening the website, restarting, the test error, signing out) run as detached tasks that
 * capture the container rather than the dialog.
 */
#include "app/features/settings/settings_dialog.h"

#include <stdexcept>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/features/settings/location_selector.h"
#include "app/features/settings/microphone_section.h"
#include "app/features/settings/model_selector.h"
#include "app/features/settings/note_preferences_view.h"
#include "app/features/settings/saving.h"
#include "app/features/settings/settings_rules.h"
#include "app/features/settings/wrap_list_tile.h"
#include "app/models/text_form.h"
#include "app/providers/account_settings_providers.h"
#include "app/providers/auth_controller.h"
#include "app/providers/user_info_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/services/app_config_provider.h"
#include "app/services/application_version_provider.h"
#include "app/services/device_preferences_providers.h"
#include "app/services/platform_plugins.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/error_in_words.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/network_avatar.h"
#include "app/widgets/overlays.h"
#include "app/widgets/spinner.h"
#include "app/widgets/toggle_switch.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "console/console.h"
#include "error_reporting/error_reporter.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// The dialog's surface adds this much around its content (see showDialog).
constexpr int kSurfacePadding = 24;
// Between closing the dialog and opening the website.
constexpr std::chrono::milliseconds kWebsiteDelay{200};
// The longest wait given to flushing error reports before a relaunch.
constexpr std::chrono::milliseconds kReportFlushLimit{2000};
// Printed and captured as the test error's message; the error itself is never thrown.
constexpr const char* kTestErrorMessage = "This is a test error for Sentry";

struct TabLook {
  QString label;
  Icon icon;
};

TabLook lookOf(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::profile: return {QStringLiteral("Profile"), Icon::person};
    case SettingsTab::settings: return {QStringLiteral("Settings"), Icon::settings};
    case SettingsTab::notePrefs: return {QStringLiteral("Note Prefs"), Icon::note};
    case SettingsTab::about: return {QStringLiteral("About"), Icon::info};
    case SettingsTab::signOut: return {QStringLiteral("Sign Out"), Icon::signOut};
    case SettingsTab::developer: return {QStringLiteral("Developer"), Icon::developerMode};
  }
  // Reached only for a value outside the listed enumerators.
  return {QString(), Icon::info};
}

ThemedLabel* heading(const QString& text) { return new ThemedLabel(text, textFont(TextStyle::title, true)); }

// One entry of the rail: its icon in a pill, its label below; the selected one filled and in
// the primary colour, its label bold.
class RailEntry final : public QAbstractButton {
 public:
  // The entry never changes its selected state after construction. A new selection rebuilds the
  // rail, and painting reads `_selected` rather than the checked state.
  RailEntry(const TabLook& look, bool selected) : _icon(look.icon), _selected(selected) {
    setText(look.label);
    setAccessibleName(look.label);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
  }
  // The pill is 56 by 30 at the top, from y 6, and the label band runs from y 38 to 58 within
  // these 62 pixels.
  QSize sizeHint() const override { return {88, 62}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred horizontally; at the hinted width of 88 the pill's left edge is at x 16.
    const QRectF pill((width() - 56) / 2.0, 6, 56, 30);
    // The pill's background appears only when the entry is selected, hovered or focused. The
    // selected colour wins over the hover colour.
    if (_selected || underMouse() || hasFocus()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(_selected ? theme.primaryContainer : theme.hover);
      painter.drawRoundedRect(pill, 15, 15);
    }
    painter.setFont(iconFont(22));
    painter.setPen(_selected ? theme.primary : theme.secondaryText);
    painter.drawText(pill, Qt::AlignCenter, iconGlyph(_icon));
    painter.setFont(textFont(12, _selected));
    painter.setPen(_selected ? theme.primary : theme.onSurface);
    painter.drawText(QRectF(0, 38, width(), 20), Qt::AlignCenter, text());
  }

 private:
  Icon _icon;
  bool _selected;
};

// The profile: the record as it stands, nothing of it editable.
class ProfileView final : public QWidget {
 public:
  explicit ProfileView(std::shared_ptr<state::Container> container)
      : _ref(new state::WidgetRef(this, std::move(container), [this] { rebuild(); })), _column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("ProfileView"));
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(14);
    rebuild();
  }

 private:
  void rebuild() {
    // The column is emptied first, so each rebuild shows exactly one of the three states below.
    clearLayout(_column);
    // The three handlers cover the loaded record, a failed read and a read still running, in that
    // order.
    _ref->watch(userInfoProvider).when(
        [this](const UserModel& user) { showUser(user); },
        [this](std::exception_ptr error) {
          auto* text = new ThemedLabel(
              QStringLiteral("Error loading user info: ") + errorInWords(error, "the profile tab"),
              textFont(TextStyle::body), &Theme::error);
          text->setObjectName(QStringLiteral("ProfileError"));
          text->setWordWrap(true);
          text->setAlignment(Qt::AlignCenter);
          _column->addStretch(1);
          _column->addWidget(text);
          _column->addStretch(1);
        },
        [this] {
          _column->addStretch(1);
          _column->addWidget(new Spinner(32), 0, Qt::AlignHCenter);
          _column->addStretch(1);
        });
  }

  void showUser(const UserModel& user) {
    auto* identity = new QHBoxLayout;
    identity->setSpacing(18);
    auto* avatar = new NetworkAvatar(80);
    avatar->setObjectName(QStringLiteral("ProfileAvatar"));
    // A record without a photo gives the avatar an empty address.
    avatar->setAddress(QString::fromStdString(user.photoURL().value_or("")));
    identity->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addStretch(1);
    auto* name = new ElidedLabel(QString::fromStdString(user.name()), textFont(24, true));
    name->setObjectName(QStringLiteral("ProfileName"));
    names->addWidget(name);
    auto* email = new ElidedLabel(QString::fromStdString(user.email()), textFont(16), &Theme::secondaryText);
    email->setObjectName(QStringLiteral("ProfileEmail"));
    names->addWidget(email);
    names->addStretch(1);
    identity->addLayout(names, 1);
    _column->addLayout(identity);
    _column->addWidget(divider());
    buildInfoRow(QStringLiteral("First Name"), user.firstName());
    buildInfoRow(QStringLiteral("Last Name"), user.lastName());
    // A missing count is shown as 0.
    buildInfoRow(QStringLiteral("Patients seen:"), std::to_string(user.patientsSeen().value_or(0)));
    if (user.isDeveloper()) buildInfoRow(QStringLiteral("Developer Mode"), "Enabled");
    if (user.debugMode()) buildInfoRow(QStringLiteral("Debug Mode"), "Enabled");
    // The optional rows appear only when the record's flag or value is present.
    if (user.photoURL()) buildInfoRow(QStringLiteral("Photo URL"), *user.photoURL());
    _column->addStretch(1);
  }

  void buildInfoRow(const QString& label, const std::string& value) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("InfoRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new ThemedLabel(label, textFont(12, true), &Theme::blue);
    caption->setObjectName(QStringLiteral("InfoLabel"));
    column->addWidget(caption);
    auto* text = new ElidedLabel(QString::fromStdString(value), textFont(14));
    text->setObjectName(QStringLiteral("InfoValue"));
    column->addWidget(text);
    _column->addWidget(row);
  }

  state::WidgetRef* _ref;
  QVBoxLayout* _column;
};

// The hot-key set and the onboarding flag, each a switch following its preference.
class SwitchesView final : public QWidget {
 public:
  explicit SwitchesView(std::shared_ptr<state::Container> container)
      : _ref(new state::WidgetRef(this, std::move(container), [this] { follow(); })) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _numpad = new ToggleSwitch;
    _numpad->setObjectName(QStringLiteral("NumpadSwitch"));
    connect(_numpad, &ToggleSwitch::clicked, this, [this](bool on) {
      // `on` is the switch's new state. The write runs detached through `saving`, so a failure is
      // shown, and follow() later sets the switch from the store.
      async::startDetached(saving(_ref->container(), _ref->notifier(numpadEnabledProvider)->write(on)));
    });
    WrapListTile::Options keys;
    keys.title = QStringLiteral("Numpad Enabled");
    keys.subtitle = hotKeyLegend(false);
    keys.trailing = _numpad;
    keys.padding = QMargins(0, 4, 0, 4);
    keys.titleFont = textFont(16, true);
    _keys = new WrapListTile(std::move(keys));
    _keys->setObjectName(QStringLiteral("HotKeys"));
    column->addWidget(_keys);

    _onboarding = new ToggleSwitch;
    _onboarding->setObjectName(QStringLiteral("OnboardingSwitch"));
    connect(_onboarding, &ToggleSwitch::clicked, this, [this](bool on) {
      async::startDetached(saving(_ref->container(), _ref->notifier(onBoardingCompletedProvider)->set(on)));
    });
    WrapListTile::Options onboarding;
    onboarding.title = QStringLiteral("Onboarding Status");
    onboarding.subtitle = QStringLiteral("Toggle onboarding completion state");
    onboarding.trailing = _onboarding;
    onboarding.padding = QMargins(0, 4, 0, 4);
    onboarding.titleFont = textFont(16, true);
    auto* onboardingRow = new WrapListTile(std::move(onboarding));
    onboardingRow->setObjectName(QStringLiteral("Onboarding"));
    column->addWidget(onboardingRow);
    // Sets the initial states and the legend before anything has changed.
    follow();
  }

 private:
  void follow() {
    const bool numpad = _ref->watch(numpadEnabledProvider);
    _numpad->setChecked(numpad);
    // The subtitle label is looked up by its object name and gets the legend for the current
    // numpad setting. updateGeometry lets the tile resize when the legend's length changes.
    _keys->findChild<QLabel*>(QStringLiteral("TileSubtitle"))->setText(hotKeyLegend(numpad));
    _keys->updateGeometry();
    _onboarding->setChecked(_ref->watch(onBoardingCompletedProvider));
  }

  state::WidgetRef* _ref;
  ToggleSwitch* _numpad;
  ToggleSwitch* _onboarding;
  WrapListTile* _keys;
};

// The version while it is read (a small spinner), then its text.
class VersionView final : public QWidget {
 public:
  explicit VersionView(std::shared_ptr<state::Container> container)
      : _ref(new state::WidgetRef(this, std::move(container), [this] { follow(); })), _row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("Version"));
    _row->setContentsMargins(0, 0, 0, 0);
    follow();
  }

 private:
  void follow() {
    // Cleared each time, so the spinner is replaced by the text once the read ends.
    clearLayout(_row);
    const auto shown = [this](const std::string& version) {
      // An empty version, and a failed read (which passes an empty string), both show the same
      // fixed fallback text.
      auto* text = new ThemedLabel(QString::fromStdString(version.empty() ? "0.3.4" : version),
                                   textFont(TextStyle::body, true));
      text->setObjectName(QStringLiteral("VersionText"));
      _row->addWidget(text);
    };
    _ref->watch(applicationVersionProvider)
        .when(shown, [&](std::exception_ptr) { shown({}); }, [this] { _row->addWidget(new Spinner(16)); });
  }

  state::WidgetRef* _ref;
  QHBoxLayout* _row;
};

// Gives a card `horizontal` and `vertical` padding in place of its own 32, keeping the room its
// shadow takes.
void padCard(Card* card, int horizontal, int vertical) {
  // Example: if a card's margin is its shadow room s plus 32, padding of 20 and 18 gives s + 20 on
  // the left and right and s + 18 on the top and bottom, so the shadow room is kept.
  constexpr int kCardPadding = 32;
  const QMargins margins = card->column()->contentsMargins();
  card->column()->setContentsMargins(margins.left() - kCardPadding + horizontal, margins.top() - kCardPadding + vertical,
                                     margins.right() - kCardPadding + horizontal,
                                     margins.bottom() - kCardPadding + vertical);
}

// The label sits at the left and `value` is pushed to the right edge by the stretch.
QWidget* labelled(const QString& label, QWidget* value) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(new ThemedLabel(label, textFont(TextStyle::body), &Theme::secondaryText));
  line->addStretch(1);
  line->addWidget(value);
  return row;
}

// The product mark: the health-and-safety icon on a rounded square.
class ProductMark final : public QWidget {
 public:
  ProductMark() { setFixedSize(52, 52); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.primaryContainer);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    painter.setFont(iconFont(30));
    painter.setPen(theme.primary);
    painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::healthAndSafety));
  }
};

QCoro::Task<void> openWebsite(std::shared_ptr<state::Container> container, std::string address) {
  // The delay comes first, so the website opens only after the dialog has had time to close.
  co_await async::scheduler().delay(kWebsiteDelay);
  try {
    auto opener = container->read(linkOpenerProvider);
    // The link is opened only when the opener says it can be. Any failure, including a missing
    // opener, is only printed.
    if (co_await opener->canOpenUrl(address)) co_await opener->openUrl(address);
  } catch (...) {
    console::printLine("The website could not be opened: " + async::errorText(std::current_exception()));
  }
}

// Restarts the application; a restart that cannot happen is shown and the application goes on.
QCoro::Task<void> restart(std::shared_ptr<state::Container> container) {
  try {
    // The relauncher is read before the flush, so a missing plugin fails at once without waiting
    // on the reports.
    auto relauncher = container->read(relaunchPluginProvider);
    // What was reported last goes before this copy ends.
    co_await error_reporting::flush(kReportFlushLimit);
    // A failure at any step is shown through showProblem and the application keeps running.
    co_await relauncher->relaunch({});
  } catch (...) {
    showProblem(container, "Could not restart: " + async::errorText(std::current_exception()));
  }
}

// What an uncaught error in a handler would do, done explicitly, so that no exception crosses
// the event loop: printed, reported, then the restart.
QCoro::Task<void> raiseTestError(std::shared_ptr<state::Container> container) {
  // The error is made as an exception_ptr and never thrown, so it is printed and captured
  // explicitly before the restart.
  const std::exception_ptr error = std::make_exception_ptr(std::logic_error(kTestErrorMessage));
  console::printLine(std::string("Error: ") + kTestErrorMessage);
  error_reporting::captureException(error);
  co_await restart(container);
}

// Every cached patient's id with its "mrn" and "name", as a developer asked for them: to the
// terminal only, never to the log file or a report.
void printDemographics(const std::shared_ptr<state::Container>& container) {
  try {
    std::string text = "{";
    bool first = true;
    // Example: entries a and b give "{a: " + the text of a's demographics + ", b: " + the text of
    // b's + "}". An empty map prints "{}". `first` keeps the separator off the first entry.
    for (const auto& [id, demographics] : container->read(storageRepositoryProvider)->patientDemographicsMap()) {
      text += (first ? "" : ", ") + id + ": ";
      text_form::write(text, demographics);
      first = false;
    }
    console::printToTerminalOnly(text + "}");
  } catch (...) {
    // Only the failure's text goes to the console line, never the patient data.
    console::printLine("The patients could not be listed: " + async::errorText(std::current_exception()));
  }
}

// Takes ownership of the page and hands it to the holder's layout. The margins are 24 left, 8 top
// and 16 on the right and bottom.
QWidget* padded(std::unique_ptr<QWidget> page) {
  auto* holder = new QWidget;
  auto* fill = new QVBoxLayout(holder);
  fill->setContentsMargins(24, 8, 16, 16);
  fill->addWidget(page.release());
  return holder;
}

}  // namespace

// These names also become the rail entries' object names.
std::string toString(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::profile: return "SettingsTab.profile";
    case SettingsTab::settings: return "SettingsTab.settings";
    case SettingsTab::notePrefs: return "SettingsTab.notePrefs";
    case SettingsTab::about: return "SettingsTab.about";
    case SettingsTab::signOut: return "SettingsTab.signOut";
    case SettingsTab::developer: return "SettingsTab.developer";
  }
  return "SettingsTab.unknown";
}

SettingsDialog::SettingsDialog(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { build(); })) {
  setObjectName(QStringLiteral("SettingsDialog"));
  // The dialog's surface adds kSurfacePadding on each side, so the content's maximum is the
  // overall maximum less twice that.
  setMaximumSize(kMaximumWidth - 2 * kSurfacePadding, kMaximumHeight - 2 * kSurfacePadding);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _rail = new QWidget;
  _rail->setObjectName(QStringLiteral("SettingsRail"));
  _railEntries = new QVBoxLayout(_rail);
  _railEntries->setContentsMargins(0, 0, 8, 0);
  _railEntries->setSpacing(4);
  row->addWidget(_rail);
  auto* line = new Backdrop(&Theme::divider);
  line->setFixedWidth(1);
  row->addWidget(line);
  _page = new QVBoxLayout;
  _page->setContentsMargins(0, 0, 0, 0);
  row->addLayout(_page, 1);
  // The first build shows the Profile tab, since `_selected` starts within range or is clamped to
  // 0.
  build();
}

// The dialog asks for its full maximum size.
QSize SettingsDialog::sizeHint() const { return maximumSize(); }

void SettingsDialog::select(int index) {
  // The index is checked inside build(), not here.
  _selected = index;
  build();
}

void SettingsDialog::build() {
  std::vector<SettingsTab> tabs{SettingsTab::profile, SettingsTab::settings, SettingsTab::notePrefs,
                                 SettingsTab::about, SettingsTab::signOut};
  // The record held while it is read anew counts too: a model choice re-reads it, and the
  // Developer tab stays where it is meanwhile.
  const state::AsyncValue<UserModel> user = _ref->watch(userInfoProvider);
  const auto& record = user.value();
  // Only a loaded record that is a developer's adds the sixth tab.
  if (record && record->isDeveloper()) tabs.push_back(SettingsTab::developer);
  _tabs = std::move(tabs);
  // Example: with Developer selected at index 5, a record that stops being a developer's leaves
  // five tabs, so the selection falls back to 0, Profile.
  if (_selected < 0 || static_cast<std::size_t>(_selected) >= _tabs.size()) _selected = 0;
  rebuildRail();
  showSelected();
}

void SettingsDialog::rebuildRail() {
  // Skipping an unchanged rail keeps the existing entries, and with them their focus and hover
  // state.
  if (_railTabs == _tabs && _railSelected == _selected) return;
  _railTabs = _tabs;
  _railSelected = _selected;
  clearLayout(_railEntries);
  for (std::size_t index = 0; index < _tabs.size(); ++index) {
    auto* entry = new RailEntry(lookOf(_tabs[index]), static_cast<int>(index) == _selected);
    entry->setObjectName(QString::fromStdString(toString(_tabs[index])));
    // Each entry captures its own index, and a click goes through select(), which rebuilds the
    // rail with the new selection.
    connect(entry, &RailEntry::clicked, this, [this, index] { select(static_cast<int>(index)); });
    _railEntries->addWidget(entry);
  }
  // The stretch keeps the entries at the top of the rail.
  _railEntries->addStretch(1);
}

void SettingsDialog::showSelected() {
  const SettingsTab tab = selectedTab();
  // The same tab keeps its view and everything in it, such as typed text or a running test, even
  // when build() runs again.
  if (_shownTab == tab) return;
  _shownTab = tab;
  // The view of the tab left goes at once, and with it what it held (a running microphone
  // test, a text not yet saved is saved).
  if (QLayoutItem* item = _page->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  std::unique_ptr<QWidget> view = buildContent(tab);
  // A plain pointer to the view, which the scroll area's contents own from here on.
  _content = view.get();
  QScrollArea* area = scrollable(padded(std::move(view)));
  area->setObjectName(QStringLiteral("SettingsPage"));
  _page->addWidget(area);
}

void SettingsDialog::close() {
  // When shown through showDialog, the nearest Overlay ancestor is closed instead of the dialog
  // alone.
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (auto* overlay = dynamic_cast<routing::Overlay*>(ancestor)) {
      overlay->close();
      return;
    }
  }
  hide();
  // Deferred deletion lets the click handler that called close() return before the dialog's
  // widgets go.
  deleteLater();
}

std::unique_ptr<QWidget> SettingsDialog::buildContent(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::profile: return buildProfileView();
    case SettingsTab::settings: return buildSettingsView();
    case SettingsTab::notePrefs: return buildNotePreferencesView();
    case SettingsTab::about: return buildAboutView();
    case SettingsTab::signOut: return buildSignOutView();
    case SettingsTab::developer: return buildDeveloperView();
  }
  // Reached only for a value outside the listed enumerators.
  return buildProfileView();
}

std::unique_ptr<QWidget> SettingsDialog::buildProfileView() { return std::make_unique<ProfileView>(_ref->container()); }

std::unique_ptr<QWidget> SettingsDialog::buildSettingsView() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("SettingsView"));
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(heading(QStringLiteral("Application Settings")));
  column->addWidget(new LocationSelector(_ref->container()));
  column->addWidget(new SwitchesView(_ref->container()));
  column->addWidget(divider());
  column->addWidget(heading(QStringLiteral("Microphone Settings")));
  column->addWidget(new MicrophoneSection(_ref->container()));
  column->addStretch(1);
  return page;
}

std::unique_ptr<QWidget> SettingsDialog::buildNotePreferencesView() {
  return std::make_unique<NotePreferencesView>(_ref->container());
}

std::unique_ptr<QWidget> SettingsDialog::buildAboutView() {
  const AboutSettings about = _ref->read(appConfigProvider).about;
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("AboutView"));
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(heading(QStringLiteral("About")));

  auto* product = new Card;
  // 20 horizontal and 18 vertical, in place of the card's default 32.
  padCard(product, 20, 18);
  auto* identity = new QHBoxLayout;
  identity->setSpacing(14);
  identity->addWidget(new ProductMark);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  names->addWidget(new ThemedLabel(QStringLiteral("Zovra"), textFont(22, true)));
  names->addWidget(new ThemedLabel(QStringLiteral("The physician's AI sidekick"), textFont(13), &Theme::secondaryText));
  identity->addLayout(names, 1);
  product->column()->addLayout(identity);
  product->column()->addWidget(divider());
  product->column()->addWidget(labelled(QStringLiteral("Current Version"), new VersionView(_ref->container())));
  product->column()->addWidget(divider());
  auto* holder = new ThemedLabel(QString::fromStdString(about.copyrightHolder), textFont(TextStyle::body));
  holder->setObjectName(QStringLiteral("CopyrightHolder"));
  auto* copyright = labelled(QString::fromStdString(about.copyrightLabel), holder);
  copyright->setObjectName(QStringLiteral("Copyright"));
  product->column()->addWidget(copyright);
  column->addWidget(product);

  auto* website = new Card;
  padCard(website, 8, 8);
  WrapListTile::Options row;
  row.leading = new IconView(Icon::globe, 24, &Theme::blue);
  row.title = QString::fromStdString(about.websiteDomain);
  row.subtitle = QStringLiteral("Visit ") + QString::fromStdString(about.websiteDomain) +
                 QStringLiteral(" to view policies or report issues");
  row.trailing = new IconView(Icon::openInNew, 20, &Theme::secondaryText);
  // Built by an immediately invoked lambda so the bold weight can be set on the text font.
  row.titleFont = [] {
    QFont font = textFont(15);
    font.setWeight(QFont::DemiBold);
    return font;
  }();
  row.titleColor = &Theme::blue;
  // The container and address are captured by value, so the delayed open does not touch the
  // dialog, which close() has already removed.
  row.onPrimaryClick = [this, container = _ref->container(), address = about.websiteAddress] {
    close();
    async::startDetached(openWebsite(container, address));
  };
  auto* tile = new WrapListTile(std::move(row));
  tile->setObjectName(QStringLiteral("Website"));
  website->column()->addWidget(tile);
  column->addWidget(website);
  column->addStretch(1);
  return page;
}

std::unique_ptr<QWidget> SettingsDialog::buildSignOutView() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("SignOutView"));
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(0, 40, 0, 0);
  column->setSpacing(16);
  column->addWidget(new IconView(Icon::signOut, 64, &Theme::error), 0, Qt::AlignHCenter);
  auto* question = new ThemedLabel(QStringLiteral("Are you sure you want to sign out?"), textFont(TextStyle::subtitle));
  question->setAlignment(Qt::AlignCenter);
  column->addWidget(question);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addStretch(1);
  auto* cancel = new Button(QStringLiteral("Cancel"), Button::Kind::outlined);
  cancel->setObjectName(QStringLiteral("CancelSignOut"));
  // Cancel only closes; nothing is signed out.
  connect(cancel, &Button::clicked, this, [this] { close(); });
  buttons->addWidget(cancel);
  auto* signOut = new Button(QStringLiteral("Sign Out"));
  signOut->setObjectName(QStringLiteral("ConfirmSignOut"));
  signOut->setColors(&Theme::error, &Theme::white);
  connect(signOut, &Button::clicked, this, [this] {
    // The controller is fetched before close(), so nothing of the dialog is needed after it
    // closes.
    auto controller = _ref->notifier(authControllerProvider);
    close();
    async::startDetached(controller->signOut());
  });
  buttons->addWidget(signOut);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  return page;
}

std::unique_ptr<QWidget> SettingsDialog::buildDeveloperView() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("DeveloperView"));
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(heading(QStringLiteral("Developer Tools")));
  auto* tools = new Card;
  padCard(tools, 8, 8);
  tools->column()->setSpacing(4);
  // A copy of the container goes into each tile's action, so the actions do not depend on the
  // dialog.
  const auto container = _ref->container();
  auto tile = [](Icon icon, const QString& title, const QString& subtitle) {
    WrapListTile::Options options;
    options.leading = new IconView(icon, 24, &Theme::primary);
    options.title = title;
    options.subtitle = subtitle;
    return options;
  };

  auto restartRow = tile(Icon::refresh, QStringLiteral("Restart Application"),
                         QStringLiteral("Perform a full app restart"));
  restartRow.onPrimaryClick = [container] { async::startDetached(restart(container)); };
  // A secondary click on the restart tile lists the cached patients to the terminal instead of
  // restarting.
  restartRow.onSecondaryClick = [container] { printDemographics(container); };
  auto* restartTile = new WrapListTile(std::move(restartRow));
  restartTile->setObjectName(QStringLiteral("RestartApplication"));
  tools->column()->addWidget(restartTile);
  tools->column()->addWidget(divider());

  auto errorRow = tile(Icon::errorReport, QStringLiteral("Test Sentry Exception"),
                       QStringLiteral("Throw a test error to verify logging"));
  errorRow.onPrimaryClick = [container] { async::startDetached(raiseTestError(container)); };
  auto* errorTile = new WrapListTile(std::move(errorRow));
  errorTile->setObjectName(QStringLiteral("TestSentryException"));
  tools->column()->addWidget(errorTile);
  tools->column()->addWidget(divider());

  auto modelRow = tile(Icon::model, QStringLiteral("Model Name"), QStringLiteral("Change the AI model"));
  // The model choice sits at the trailing end of its row.
  modelRow.trailing = new ModelSelector(container);
  auto* modelTile = new WrapListTile(std::move(modelRow));
  modelTile->setObjectName(QStringLiteral("ModelNameRow"));
  tools->column()->addWidget(modelTile);
  column->addWidget(tools);
  column->addStretch(1);
  return page;
}

routing::Overlay* showSettingsDialog(QWidget& from, std::shared_ptr<state::Container> container) {
  // showDialog receives the dialog with the name "settings", and the overlay it returns is what
  // close() later finds among the ancestors.
  return showDialog(from, std::make_unique<SettingsDialog>(std::move(container)), "settings");
}

}  // namespace zovra::app
