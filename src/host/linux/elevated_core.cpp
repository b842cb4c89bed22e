#include "linux/elevated_core.h"

#include <QFileInfo>

#include <unistd.h>

namespace ardo::host::core_launch {

bool userCanReplace(const QString &path) {
    // access() asks with the real user, the one the authorisation prompt is for.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
    return ::access(file.constData(), W_OK) == 0 || ::access(folder.constData(), W_OK) == 0;
}

} // namespace ardo::host::core_launch
