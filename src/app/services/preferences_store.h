#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QString>

namespace zovra::app {

class PreferencesStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device-local key-value preferences of this computer, kept in a file of the user's
// data folder. Values read back at once after a write; the write reaches the file on a
// later turn, and its future fails when the file cannot be written.
class PreferencesStore {
 public:
  explicit PreferencesStore(const QString& filePath);

  // The store in the per-user data folder of the company and product.
  static std::shared_ptr<PreferencesStore> openDefault();
  static QString defaultFilePath();

  std::optional<bool> readBool(const std::string& key) const;
  std::optional<double> readDouble(const std::string& key) const;
  std::optional<std::string> readString(const std::string& key) const;

  QCoro::Task<void> writeBool(std::string key, bool value);
  QCoro::Task<void> writeDouble(std::string key, double value);
  QCoro::Task<void> writeString(std::string key, std::string value);
  QCoro::Task<void> remove(std::string key);

 private:
  // Holds the settings itself, so that a write outlives a store dropped meanwhile.
  static QCoro::Task<void> persist(std::shared_ptr<QSettings> settings);

  std::shared_ptr<QSettings> _settings;
};

}  // namespace zovra::app
