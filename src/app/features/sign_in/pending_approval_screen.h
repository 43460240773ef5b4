#pragma once

#include <memory>

#include <QWidget>

#include "async/scheduler.h"
#include "state/container.h"
#include "state/widget_ref.h"

class QLabel;

namespace zovra::app {

class SizeSwitch;

// The "/pending-approval" gate, for a signed-in user whose account an administrator has not
// approved yet. From the time it is first shown until it goes, it reads the user's record
// anew every 20 s (the router leaves the screen once the record says approved); switching
// between the full and the compact layout keeps that timer. It links to the web portal's
// registration page and signs out.
class PendingApprovalScreen final : public QWidget {
 public:
  static constexpr std::chrono::seconds kRecheckPeriod{20};

  explicit PendingApprovalScreen(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // The registration page's address: the web portal's, then "/portal".
  QString registrationAddress() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<QWidget> buildFull();
  std::unique_ptr<QWidget> buildCompact();
  void openRegistration();
  void showLinkFailure(const QString& text);

  state::WidgetRef* _ref;
  SizeSwitch* _layouts;
  async::Timer _recheck;
  QString _linkFailure;
};

}  // namespace zovra::app
