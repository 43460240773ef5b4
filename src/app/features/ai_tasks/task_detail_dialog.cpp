/*
 * Builds an in-window dialog with one AI task's details. The constructor copies the task and lays
 * out a fixed header (title, close button, divider) above a scrollable column. The column holds
 * labelled lines, an optional error box, the transcript, note updates and a screenshot strip; each
 * section shows a grey note instead when its data is absent or empty. open hands the dialog to
 * showDialog and keeps a weak pointer to the returned overlay, which close() uses. sizeHint reads
 * the column's height, so a short task gets a short dialog.
 */
#include "app/features/ai_tasks/task_detail_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/features/ai_tasks/screenshot_viewer.h"
#include "app/features/ai_tasks/transcript_view.h"
#include "app/models/text_form.h"
#include "app/widgets/card.h"
#include "app/widgets/icon_button.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"

namespace zovra::app {
namespace {

// The kit's dialog surface puts 38 pixels beside the content and 76 above and below together,
// of which 28 and 28 are its shadow.
constexpr QSize kContentMaximum{TaskDetailDialog::kMaximumSize.width() - 48,
                                TaskDetailDialog::kMaximumSize.height() - 48};

// Both the label and the value are HTML-escaped before going into rich text, so a key or value
// containing < or & shows literally instead of becoming markup.
ThemedLabel* boldLine(const QString& label, const QString& value) {
  auto* line = new ThemedLabel(QString(), textFont(TextStyle::body));
  line->setTextFormat(Qt::RichText);
  line->setText(QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
  line->setWordWrap(true);
  line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return line;
}

// The 12-pixel top margin adds to the column's 8-pixel spacing to separate the sections.
ThemedLabel* heading(const QString& text) {
  auto* label = new ThemedLabel(text, textFont(TextStyle::subtitle, true));
  label->setContentsMargins(0, 12, 0, 0);
  return label;
}

ThemedLabel* greyNote(const QString& text, const char* name) {
  auto* label = new ThemedLabel(text, textFont(TextStyle::body), &Theme::secondaryText);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The red-bordered box with the task's error.
class ErrorBox final : public QFrame {
 public:
  // A heading row with the error icon and title sits above the message, which wraps and can be
  // selected by mouse or keyboard so it can be copied.
  explicit ErrorBox(const QString& message) {
    setObjectName(QStringLiteral("TaskErrorBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconView(Icon::error, 20, &Theme::error));
    head->addWidget(new ThemedLabel(QStringLiteral("Task Error"), textFont(TextStyle::body, true), &Theme::error));
    head->addStretch();
    column->addLayout(head);
    auto* text = new ThemedLabel(message, textFont(TextStyle::body));
    text->setObjectName(QStringLiteral("TaskErrorMessage"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
  }

 protected:
  // The half-pixel inset puts the 1-pixel border on whole pixels; the fill is a stronger tint in
  // the dark theme (14% against 5%).
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.error, 1));
    painter.setBrush(withAlpha(theme.error, theme.dark ? 0.14 : 0.05));
    painter.drawRoundedRect(box, 8, 8);
  }
};

// Thumbnails are 250 - 14 = 236 pixels high, leaving room for the 10-pixel horizontal scroll bar;
// the trailing stretch keeps them left-aligned, and the transparent backgrounds let the dialog's
// surface show through.
QWidget* screenshotStrip(const std::vector<QByteArray>& screenshots) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("Screenshots"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  for (const QByteArray& bytes : screenshots) {
    layout->addWidget(new ScreenshotThumbnail(bytes, TaskDetailDialog::kScreenshotStripHeight - 14));
  }
  layout->addStretch();
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("ScreenshotStrip"));
  area->setWidget(row);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->viewport()->setAutoFillBackground(false);
  row->setAutoFillBackground(false);
  area->setFixedHeight(TaskDetailDialog::kScreenshotStripHeight);
  // The handle colour is computed once here from the theme that is current at construction.
  area->horizontalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
                     "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
          .arg(withAlpha(Theme::current().secondaryText, 0.45).name(QColor::HexArgb)));
  return area;
}

}  // namespace

// The content is capped at 800 - 48 by 600 - 48, i.e. 752x552.
TaskDetailDialog::TaskDetailDialog(AITask task, QWidget* parent) : QWidget(parent), _task(std::move(task)) {
  setObjectName(QStringLiteral("TaskDetailDialog"));
  setMaximumSize(kContentMaximum);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(10);

  auto* title = new QHBoxLayout;
  auto* name = new ElidedLabel(QStringLiteral("Task Details: ") + QString::fromStdString(_task.patientName()),
                               textFont(TextStyle::title, true));
  name->setObjectName(QStringLiteral("DetailsTitle"));
  title->addWidget(name, 1);
  auto* closeButton = new IconButton(Icon::close, QStringLiteral("Close"), 34);
  closeButton->setObjectName(QStringLiteral("CloseDetails"));
  // Closes the overlay, not just this widget.
  connect(closeButton, &IconButton::clicked, this, [this] { close(); });
  title->addWidget(closeButton);
  outer->addLayout(title);
  outer->addWidget(divider());

  _column = new QWidget;
  auto* column = new QVBoxLayout(_column);
  column->setContentsMargins(0, 4, 14, 8);
  column->setSpacing(8);

  auto* id = boldLine(QStringLiteral("Task ID"), QString::fromStdString(_task.id()));
  id->setObjectName(QStringLiteral("TaskIdLine"));
  column->addWidget(id);
  auto* created = boldLine(QStringLiteral("Created"), timeText(_task.createdAt()));
  created->setObjectName(QStringLiteral("CreatedLine"));
  column->addWidget(created);
  // Completed shows only once the task has a completion time; the error box shows only when there
  // is a message.
  if (_task.completedAt()) {
    auto* completed = boldLine(QStringLiteral("Completed"), timeText(*_task.completedAt()));
    completed->setObjectName(QStringLiteral("CompletedLine"));
    column->addWidget(completed);
  }
  if (_task.errorMessage()) column->addWidget(new ErrorBox(QString::fromStdString(*_task.errorMessage())));

  column->addWidget(heading(QStringLiteral("Transcript")));
  if (_task.transcript()) {
    column->addWidget(new TranscriptView(QString::fromStdString(*_task.transcript())));
  } else {
    column->addWidget(greyNote(QStringLiteral("No transcript available."), "NoTranscript"));
  }

  column->addWidget(heading(QStringLiteral("Note Updates")));
  // A missing map and an empty one both give the grey note; present updates are listed in the
  // map's iteration order.
  if (_task.noteUpdates() && !_task.noteUpdates()->empty()) {
    for (const auto& [key, value] : *_task.noteUpdates()) {
      auto* line = boldLine(QString::fromStdString(key), valueText(value));
      line->setObjectName(QStringLiteral("NoteUpdate"));
      column->addWidget(line);
    }
  } else {
    column->addWidget(greyNote(QStringLiteral("No note updates made."), "NoNoteUpdates"));
  }

  column->addWidget(heading(QStringLiteral("Screenshots")));
  if (_task.screenshots() && !_task.screenshots()->empty()) {
    column->addWidget(screenshotStrip(*_task.screenshots()));
  } else {
    column->addWidget(greyNote(QStringLiteral("No screenshots sent."), "NoScreenshots"));
  }
  // The stretch keeps the sections at the top when the column is shorter than the scroll area.
  column->addStretch();

  auto* scroll = scrollable(_column);
  scroll->setObjectName(QStringLiteral("DetailsScroll"));
  outer->addWidget(scroll, 1);
}

routing::Overlay* TaskDetailDialog::open(QWidget& from, const AITask& task) {
  // The dialog holds its own copy of the task, so later changes to the caller's task do not reach
  // it.
  auto dialog = std::make_unique<TaskDetailDialog>(task);
  TaskDetailDialog* shown = dialog.get();
  routing::Overlay* overlay = showDialog(from, std::move(dialog), "taskDetails");
  shown->_overlay = overlay;
  return overlay;
}

QString TaskDetailDialog::timeText(const LocalDateTime& time) {
  // A fixed US English locale and explicit pattern keep the digits and layout independent of the
  // user's locale, with a 24-hour clock.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.toQDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TaskDetailDialog::valueText(const backend::Value& value) {
  std::string text;
  // text_form::write appends the value's text form to the string.
  text_form::write(text, value);
  return QString::fromStdString(text);
}

QSize TaskDetailDialog::sizeHint() const {
  // As tall as the content needs, up to the largest dialog; always the full width.
  const int header = 48;
  // 48 pixels cover the header and 12 are spare. E.g. a column hint of 300 gives min(552, 360) =
  // 360; one of 700 is capped at 552.
  const int content = _column ? _column->sizeHint().height() : kContentMaximum.height();
  return {kContentMaximum.width(), std::min(kContentMaximum.height(), header + content + 12)};
}

void TaskDetailDialog::close() {
  // Does nothing if the dialog was never opened through open or its overlay is already gone.
  if (_overlay) _overlay->close();
}

}  // namespace zovra::app
