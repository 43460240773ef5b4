#pragma once

#include <functional>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zovra::process_launch {

// Starts a program detached from this process, so that it outlives it, with its arguments as
// a list: no shell and no command line built from paths on our side. False when it could not
// be started.
using ProcessLauncher =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingDirectory)>;

bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory);

// The same, the new process getting `environment` in place of this one's.
bool startDetachedProcessWithEnvironment(const QString& program, const QStringList& arguments,
                                         const QString& workingDirectory, const QProcessEnvironment& environment);

}  // namespace zovra::process_launch
