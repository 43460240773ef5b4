/*
 * Keeps the device preferences in an INI file through QSettings, with a map in memory to fall back
 * on. The constructor checks the file before any other use. An unreadable file is renamed aside
 * and a fresh settings object is opened on the freed path; if the rename fails, _settings stays
 * null and every value lives in _inMemory. Reads go through value() to whichever of the two holds
 * the values. A write changes that holder at once, then returns a task that, on a later turn,
 * either syncs the file or fails with the reason nothing is saved.
 */
#include "app/services/preferences_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "app/services/user_data_folder.h"
#include "async/loop.h"
#include "console/console.h"

namespace zovra::app {
namespace {

const char* const kFileName = "preferences.ini";

QString keyOf(const std::string& key) { return QString::fromStdString(key); }

// Why the file at `path` cannot serve as the settings file; none when it can, or is absent.
std::optional<std::string> unreadableBecause(const QString& path, const QSettings& settings) {
  const QFileInfo info(path);
  // A path that neither exists nor is a symlink means a first start, with nothing to read or set
  // aside. A dangling symlink goes on and is reported as not a regular file.
  if (!info.exists() && !info.isSymLink()) return std::nullopt;
  if (info.isDir()) return "a folder stands where the file belongs";
  if (!info.isFile()) return "it is not a regular file";
  QFile file(path);
  // Opening the file read-only only tests access. The file is closed again when it goes out of
  // scope.
  if (!file.open(QIODevice::ReadOnly)) return "it cannot be opened: " + file.errorString().toStdString();
  // The settings read their file on first use, and only then know its state.
  (void)settings.allKeys();
  if (settings.status() == QSettings::FormatError) return "it is not in the form of a settings file";
  if (settings.status() != QSettings::NoError) return "it cannot be read";
  return std::nullopt;
}

// A name beside `path` that nothing has yet.
QString asideName(const QString& path) {
  // The time stamp to the second keeps names from different runs apart. Within the same second a
  // counter is added: <stamp>, then <stamp>-2, then <stamp>-3.
  const QString base = path + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  QString name = base;
  // A dangling symlink counts as taken, because exists() follows links and would call the name
  // free.
  for (int number = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++number) {
    name = base + "-" + QString::number(number);
  }
  return name;
}

// Why nothing could be written at `path`, in the system's words where a trial write in the
// folder finds them (a folder that takes no files, a full disk).
std::string whyNotWritten(const QString& path, QSettings::Status status) {
  if (status == QSettings::FormatError) return "the file was changed meanwhile and can no longer be read";
  const QFileInfo info(path);
  if (info.isDir()) return "a folder stands where the file belongs";
  const QString folder = info.absolutePath();
  if (!QFileInfo(folder).isDir()) return "the folder " + folder.toStdString() + " does not exist and cannot be made";
  // The checks go from the broadest cause to the narrowest. The trial file shows whether the
  // folder accepts files at all, and its 4096-byte write shows whether the disk has room.
  // QTemporaryFile removes the trial file when it goes out of scope.
  QTemporaryFile trial(folder + "/.preferences-trial-XXXXXX");
  if (!trial.open()) return "the folder takes no new files (" + trial.errorString().toStdString() + ")";
  const QByteArray block(4096, '\n');
  if (trial.write(block) != block.size() || !trial.flush()) {
    return "the disk takes no more data (" + trial.errorString().toStdString() + ")";
  }
  // A read-only file is blamed only once the folder and the disk have both passed. Past that point
  // the refusal stays unexplained.
  if (info.exists() && !info.isWritable()) return "the file is read-only";
  return "the system refused to replace the file";
}

}  // namespace

PreferencesStore::PreferencesStore(const QString& filePath) {
  // The folder is made first, so the first write does not fail for want of it.
  QDir().mkpath(QFileInfo(filePath).absolutePath());
  _settings = std::make_shared<QSettings>(filePath, QSettings::IniFormat);
  if (const std::optional<std::string> reason = unreadableBecause(filePath, *_settings)) {
    // A later write would replace the file: what it held might still be worth a look.
    _settings.reset();
    setAside(filePath, *reason);
  }
}

void PreferencesStore::setAside(const QString& filePath, const std::string& reason) {
  // This is set whether or not the rename below works, since in both cases the store starts from
  // the defaults.
  _wasReset = true;
  const std::string reset = "The device settings could not be read from " + filePath.toStdString() + " (" + reason +
                            ") and were reset to the defaults; ";
  const QString aside = asideName(filePath);
  // Renaming frees the path, so the fresh QSettings starts empty and no later write touches the
  // kept file.
  if (QDir().rename(filePath, aside)) {
    console::printLine(reset + "the unreadable file was kept as " + aside.toStdString());
    _settings = std::make_shared<QSettings>(filePath, QSettings::IniFormat);
    return;
  }
  // When the rename fails, _settings stays null. change() then keeps values in _inMemory and fails
  // every write with this text.
  _notSaved = "they are held for this run only: the unreadable file " + filePath.toStdString() +
              " could not be renamed to " + aside.toStdString() + ", and nothing is written over it";
  console::printLine(reset + _notSaved);
}

QString PreferencesStore::defaultFilePath() {
  return QDir(userDataFolder()).filePath(kFileName);
}

std::shared_ptr<PreferencesStore> PreferencesStore::openDefault() {
  return std::make_shared<PreferencesStore>(defaultFilePath());
}

QVariant PreferencesStore::value(const std::string& key) const {
  // An absent key gives an invalid QVariant from either source.
  return _settings ? _settings->value(keyOf(key)) : _inMemory.value(keyOf(key));
}

std::optional<bool> PreferencesStore::readBool(const std::string& key) const {
  const QVariant stored = value(key);
  // _inMemory holds the QVariant(bool) that writeBool made, so such a value arrives typed.
  if (stored.typeId() == QMetaType::Bool) return stored.toBool();
  // The file keeps every value as text.
  const QString text = stored.toString();
  // Any other text gives none, and so does an absent key, whose text is empty. "1" and "True" do
  // not count as true.
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<double> PreferencesStore::readDouble(const std::string& key) const {
  const QVariant stored = value(key);
  // A present value that does not parse, such as "abc", also gives none, through ok.
  if (!stored.isValid()) return std::nullopt;
  bool ok = false;
  const double number = stored.toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<std::string> PreferencesStore::readString(const std::string& key) const {
  const QVariant stored = value(key);
  // Any stored value comes back as its text, so a number reads back as its digits.
  if (!stored.isValid()) return std::nullopt;
  return stored.toString().toStdString();
}

QCoro::Task<void> PreferencesStore::writeBool(std::string key, bool value) { return change(key, QVariant(value)); }

QCoro::Task<void> PreferencesStore::writeDouble(std::string key, double value) {
  return change(key, QVariant(value));
}

QCoro::Task<void> PreferencesStore::writeString(std::string key, std::string value) {
  return change(key, QVariant(QString::fromStdString(value)));
}

QCoro::Task<void> PreferencesStore::remove(std::string key) { return change(key, std::nullopt); }

// Both paths apply the change before returning, so a read right after a write sees the new value
// whether or not it is saved later.
QCoro::Task<void> PreferencesStore::change(const std::string& key, std::optional<QVariant> value) {
  if (!_settings) {
    if (value) {
      _inMemory.insert(keyOf(key), *value);
    } else {
      _inMemory.remove(keyOf(key));
    }
    // The value stays in memory for this run, but the caller's task fails with _notSaved.
    return refuse(_notSaved);
  }
  if (value) {
    _settings->setValue(keyOf(key), *value);
  } else {
    _settings->remove(keyOf(key));
  }
  // sync() writes every pending change, so one persist also saves earlier writes that were not yet
  // synced.
  return persist(_settings);
}

QCoro::Task<void> PreferencesStore::refuse(std::string reason) {
  // Waiting one turn makes the failure arrive through the task, as a failed persist does, rather
  // than during the write call.
  co_await async::nextTurn();
  throw PreferencesStoreError(reason);
}

QCoro::Task<void> PreferencesStore::persist(std::shared_ptr<QSettings> settings) {
  co_await async::nextTurn();
  settings->sync();
  if (settings->status() != QSettings::NoError) {
    throw PreferencesStoreError("the file " + settings->fileName().toStdString() +
                                " could not be written: " + whyNotWritten(settings->fileName(), settings->status()));
  }
}

}  // namespace zovra::app
