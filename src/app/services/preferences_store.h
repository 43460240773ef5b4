#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace zovra::app {

// A write of the device settings failed; says which file and why, in the system's words where
// it has them (a sentence's second half: "the file ... could not be written: ...").
class PreferencesStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device-local key-value preferences of this computer, kept in a file of the user's
// data folder. Values read back at once after a write; the write reaches the file on a
// later turn, and its future fails when the file cannot be written.
//
// A file that cannot be read (damaged, unreadable, a folder in its place) is never written
// over: it is renamed beside itself ("preferences.ini.unreadable-<time>"), the console says
// so, and the store starts from the defaults. When it cannot even be renamed, the settings of
// this run are held in memory only and every write says so.
class PreferencesStore {
 public:
  // Shown once the application's view is up when the settings were reset.
  static constexpr const char* kResetMessage =
      "The device settings could not be read and were reset: the hot keys, microphone and silence threshold are "
      "back to their defaults.";

  explicit PreferencesStore(const QString& filePath);

  // The store in the per-user data folder of the company and product.
  static std::shared_ptr<PreferencesStore> openDefault();
  static QString defaultFilePath();

  // Whether the file could not be read at open, so that the store started from the defaults.
  bool wasReset() const { return _wasReset; }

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
  static QCoro::Task<void> refuse(std::string reason);
  QVariant value(const std::string& key) const;
  QCoro::Task<void> change(const std::string& key, std::optional<QVariant> value);
  void setAside(const QString& filePath, const std::string& reason);

  std::shared_ptr<QSettings> _settings;
  // The values of a run whose unreadable file could not be set aside, and why they are not
  // saved; _settings is then null.
  QVariantMap _inMemory;
  std::string _notSaved;
  bool _wasReset = false;
};

}  // namespace zovra::app
