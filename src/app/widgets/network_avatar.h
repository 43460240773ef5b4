#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zovra::app {

// A round picture loaded from a web address (a user's photo), with a person icon in its place
// while it loads, when there is no address or when it cannot be loaded. Pictures are fetched
// once per address for the whole run and shared by every avatar that shows them.
class NetworkAvatar final : public QWidget {
 public:
  explicit NetworkAvatar(int size = 40, QWidget* parent = nullptr);

  // An empty address, or one that is not http or https, shows the person icon.
  void setAddress(const QString& address);
  const QString& address() const { return _address; }
  // Whether the picture of the address is shown (rather than the icon).
  bool showsPicture() const;

  QSize sizeHint() const override { return {_size, _size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _size;
  QString _address;
};

}  // namespace zovra::app
