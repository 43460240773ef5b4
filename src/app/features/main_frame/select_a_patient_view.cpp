/*
 * Lays out the "/0" pane as the HeaderBand over a centred, wrapped request that fills the rest.
 */
#include "app/features/main_frame/select_a_patient_view.h"

#include <QVBoxLayout>

#include "app/features/main_frame/header_band.h"
#include "app/widgets/labels.h"

namespace zovra::app {

SelectAPatientView::SelectAPatientView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SelectAPatientView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new HeaderBand);
  auto* text = new ThemedLabel(
      QStringLiteral("Please add or select a patient from the list on the left to view details."),
      textFont(TextStyle::subtitle), &Theme::secondaryText);
  text->setObjectName(QStringLiteral("SelectAPatientText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  // A bottom margin equal to the band's height balances the band above, so the text sits centred
  // in the whole pane.
  text->setContentsMargins(24, 0, 24, HeaderBand::kHeight);
  column->addWidget(text, 1);
}

}  // namespace zovra::app
