/*
 * Builds the onboarding screen. gateLayouts receives builders for a full page and a compact page.
 * The full page is a scrolling card with a welcome, the key legend beside a numpad switch, nine
 * icon-and-text instructions, the location selector and a Get Started button. The numpad flag is
 * read through the WidgetRef: the switch writes it, and followNumpad, the ref's callback, pushes
 * the new value into the existing legend and switch rather than rebuilding the page. Get Started
 * sets the onboarding-completed flag through saving, detached.
 */
#include "app/features/onboarding/onboarding_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/features/gate/gate_layouts.h"
#include "app/features/onboarding/key_legend.h"
#include "app/features/settings/location_selector.h"
#include "app/features/settings/saving.h"
#include "app/providers/account_settings_providers.h"
#include "app/services/device_preferences_providers.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/toggle_switch.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

// One icon per instruction, matched by index. Both lists hold nine entries, and buildFull indexes
// this array by instruction number, so they must keep the same length.
const Icon kInstructionIcons[] = {Icon::computer,     Icon::sparkle, Icon::medicalBag,   Icon::camera,   Icon::documentScanner,
                                  Icon::checkMark,    Icon::repeat,  Icon::documentEdit, Icon::clipboard};

}  // namespace

const QStringList& OnboardingScreen::instructions() {
  // Built once on first call as a function-local static and returned by reference, so every caller
  // shares the one list.
  static const QStringList texts{
      QStringLiteral("To start with a new patient, open up the patient in your EMR to the initial ED Workflow view, "
                     "then press the Start hotkey from above."),
      QStringLiteral("The app will automatically pull the visible information from your screen, including the "
                     "patient details, triage review, and initial vitals."),
      QStringLiteral("You may now begin seeing the patient like you normally would."),
      QStringLiteral("Any time you see more details on the screen that you want to capture for your note, such as "
                     "lab or imaging results or a previous note, just press the same Start/Send Picture hotkey "
                     "again."),
      QStringLiteral("Once you are finished with the patient, you can speak a short summary of findings or "
                     "assessment or plan if you hadnt spoken them out loud to the patient already, then press the "
                     "Stop hotkey. This will prompt the app to use all of the pictures you sent and the audio of "
                     "your interaction to generate a complete note."),
      QStringLiteral("The generation will be completed in the background, and you can start with a new patient "
                     "while the previous one is being generated."),
      QStringLiteral("When you need to add more information to a patient's note, you can either start the same way "
                     "with a picture of the patient's details, or you can press the control + start key to start "
                     "directly on the current patient selected in Zovra."),
      QStringLiteral("When you are done with a patient and ready to generate their note, open an ED Note in the "
                     "EMR, click into the History of Present Illness section, and press the Insert Note hotkey.  "
                     "Give it a few seconds to populate each section.  You can then edit the note as needed.  If "
                     "there are any errors in populating the note, just delete it and try again.  After inserting "
                     "the note, the patient is moved to the \"Completed\" section of the app. You can find them and "
                     "right click to \"Un-complete\" them if you need to continue working on them."),
      QStringLiteral("If you are using a different note format than the ED Note Template, you can use the Paste "
                     "Whole Note hotkey to insert the entire note in one text block."),
  };
  return texts;
}

OnboardingScreen::OnboardingScreen(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { followNumpad(); })) {
  setObjectName(QStringLiteral("OnboardingScreen"));
  gateLayouts(*this, [this] { return buildFull(); }, [this] { return buildCompact(); });
}

// The legend and the switch follow the flag in place, so the page keeps its scroll position.
void OnboardingScreen::followNumpad() {
  const bool numpad = _ref->watch(numpadEnabledProvider);
  // Each update is skipped while that widget is null.
  if (_legend) _legend->setNumpad(numpad);
  if (_switch) _switch->setChecked(numpad);
}

std::unique_ptr<QWidget> OnboardingScreen::buildFull() {
  // Reading the flag with watch here gives the full page the current value when it is built.
  const bool numpad = _ref->watch(numpadEnabledProvider);
  auto page = std::make_unique<Backdrop>();
  auto* outer = new QVBoxLayout(page.get());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new Card(800);
  auto* holder = new QWidget;
  auto* holderRow = new QHBoxLayout(holder);
  holderRow->setContentsMargins(12, 12, 12, 12);
  holderRow->addStretch(1);
  // Stretches of 1, 100 and 1 center the card and give it almost all of the spare width.
  holderRow->addWidget(card, 100, Qt::AlignVCenter);
  holderRow->addStretch(1);
  QScrollArea* scroll = scrollable(holder);
  scroll->setObjectName(QStringLiteral("OnboardingPage"));
  outer->addWidget(scroll);
  QVBoxLayout* column = card->column();
  column->setSpacing(14);

  auto* welcome = new ThemedLabel(QStringLiteral("Welcome to Zovra"), textFont(TextStyle::display, true), &Theme::primary);
  welcome->setAlignment(Qt::AlignCenter);
  column->addWidget(welcome);

  auto* keys = new Panel;
  keys->setObjectName(QStringLiteral("HotKeyBox"));
  // The flow layout puts the switch beside the legend and moves it to the next line when the box
  // is too narrow for both.
  auto* keysFlow = new FlowLayout(keys, 24, 12);
  keysFlow->setContentsMargins(20, 16, 20, 16);
  _legend = new KeyLegend(numpad);
  keysFlow->addWidget(_legend);
  _switch = new ToggleSwitch;
  _switch->setObjectName(QStringLiteral("NumpadSwitch"));
  _switch->setChecked(numpad);
  // Toggling writes only the flag. The legend and switch then change through followNumpad, the
  // same path a change made elsewhere takes.
  connect(_switch, &ToggleSwitch::toggled, this, [this](bool on) { _ref->notifier(numpadEnabledProvider)->set(on); });
  keysFlow->addWidget(_switch);
  column->addWidget(keys);

  column->addSpacing(6);
  column->addWidget(new ThemedLabel(QStringLiteral("How to use Zovra:"), textFont(20, true)));
  // The index runs over the instructions and also selects the matching icon from
  // kInstructionIcons.
  for (int index = 0; index < instructions().size(); ++index) {
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new IconView(kInstructionIcons[index], 24, &Theme::primary), 0, Qt::AlignTop);
    auto* text = new ThemedLabel(instructions()[index], textFont(TextStyle::body));
    text->setObjectName(QStringLiteral("Instruction"));
    text->setWordWrap(true);
    // Plain text keeps the quotes in the instructions from being read as markup.
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text, 1);
    column->addLayout(row);
  }

  column->addSpacing(8);
  column->addWidget(new LocationSelector(_ref->container()));
  column->addSpacing(8);
  auto* getStarted = new Button(QStringLiteral("Get Started"));
  getStarted->setObjectName(QStringLiteral("GetStarted"));
  getStarted->setLabelFont(textFont(18, true));
  getStarted->setMinimumWidth(220);
  connect(getStarted, &Button::clicked, this, [this] {
    // The flag write is handed to saving and started detached, so the click returns at once.
    async::startDetached(saving(_ref->container(), _ref->notifier(onBoardingCompletedProvider)->set(true)));
  });
  column->addWidget(getStarted, 0, Qt::AlignHCenter);
  return page;
}

std::unique_ptr<QWidget> OnboardingScreen::buildCompact() {
  // The compact page shows a short title and a hint; both a tap and a double tap restore the large
  // window.
  return compactGatePage(_ref->container(), compactGateText(QStringLiteral("Learn Zovra")),
                         QStringLiteral("Drag to move, tap to restore"), RestoreGesture::tapOrDoubleTap);
}

}  // namespace zovra::app
