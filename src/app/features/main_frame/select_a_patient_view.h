#pragma once

#include <QWidget>

namespace zovra::app {

// The pane of "/0": the raised band that lines up with the rail's header and, in the middle of
// the rest, the request to pick a patient.
class SelectAPatientView final : public QWidget {
 public:
  explicit SelectAPatientView(QWidget* parent = nullptr);
};

}  // namespace zovra::app
