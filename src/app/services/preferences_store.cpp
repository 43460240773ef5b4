#include "app/services/preferences_store.h"

#include <QDir>
#include <QFileInfo>

#include "app/services/user_data_folder.h"
#include "async/loop.h"

namespace zovra::app {
namespace {

const char* const kFileName = "preferences.ini";

QString keyOf(const std::string& key) { return QString::fromStdString(key); }

}  // namespace

PreferencesStore::PreferencesStore(const QString& filePath) {
  QDir().mkpath(QFileInfo(filePath).absolutePath());
  _settings = std::make_shared<QSettings>(filePath, QSettings::IniFormat);
}

QString PreferencesStore::defaultFilePath() {
  return QDir(userDataFolder()).filePath(kFileName);
}

std::shared_ptr<PreferencesStore> PreferencesStore::openDefault() {
  return std::make_shared<PreferencesStore>(defaultFilePath());
}

std::optional<bool> PreferencesStore::readBool(const std::string& key) const {
  const QVariant value = _settings->value(keyOf(key));
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  // The file keeps every value as text.
  const QString text = value.toString();
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<double> PreferencesStore::readDouble(const std::string& key) const {
  const QVariant value = _settings->value(keyOf(key));
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<std::string> PreferencesStore::readString(const std::string& key) const {
  const QVariant value = _settings->value(keyOf(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

QCoro::Task<void> PreferencesStore::writeBool(std::string key, bool value) {
  _settings->setValue(keyOf(key), value);
  return persist(_settings);
}

QCoro::Task<void> PreferencesStore::writeDouble(std::string key, double value) {
  _settings->setValue(keyOf(key), value);
  return persist(_settings);
}

QCoro::Task<void> PreferencesStore::writeString(std::string key, std::string value) {
  _settings->setValue(keyOf(key), QString::fromStdString(value));
  return persist(_settings);
}

QCoro::Task<void> PreferencesStore::remove(std::string key) {
  _settings->remove(keyOf(key));
  return persist(_settings);
}

QCoro::Task<void> PreferencesStore::persist(std::shared_ptr<QSettings> settings) {
  co_await async::nextTurn();
  settings->sync();
  if (settings->status() != QSettings::NoError) {
    throw PreferencesStoreError("The preferences could not be written to " + settings->fileName().toStdString() +
                                "; check that the folder is writable");
  }
}

}  // namespace zovra::app
