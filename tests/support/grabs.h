// A window's picture kept for a person to look at: saved into the folder
// $QD_GRABS names when it is set, nowhere otherwise (never a fixed place
// that tests running at the same time would share).
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace qdtest {

inline void keepGrab(QWidget& w, const QString& name) {
    const QString folder = qEnvironmentVariable("QD_GRABS");
    if (!folder.isEmpty()) w.grab().save(QDir(folder).filePath(name));
}

}  // namespace qdtest
