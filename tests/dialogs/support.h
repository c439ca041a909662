// Shared helpers of the dialogs' tests: answering message boxes and a scratch working folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "tests/support/box_answerer.h"

namespace mirelo::testing {

// A fresh working folder for the test, restored afterwards (the ranking file lives there).
class ScratchFolder {
public:
    ScratchFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScratchFolder() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace mirelo::testing
