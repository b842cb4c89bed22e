/*
 * Two checks on the file system help decide how the core may gain CAP_NET_ADMIN: one looks for a
 * way to swap the program, the other reads its file capability. Both just inspect and report; the
 * caller refuses or launches.
 */
#include "linux/elevated_core.h"

#include <QDir>
#include <QFileInfo>

#include <endian.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ardo::host::core_launch {

QString replaceableBy(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return path;
    // Starts at the program itself and ends at the root folder: for /opt/a/core it checks core,
    // /opt/a, /opt and /.
    for (QString at = canonical;; at = QFileInfo(at).path()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
            return at;
        const bool othersWrite = st.st_mode & (S_IWGRP | S_IWOTH);
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        if (st.st_uid != 0 || (othersWrite && !sticky))
            return at;
        if (at == QLatin1String("/"))
            return {};
    }
}

bool fileCapabilityGrantsNetAdmin(const QString &path) {
    const QByteArray file = QFile::encodeName(path);
    if (::access(file.constData(), X_OK) != 0)
        return false;
    vfs_ns_cap_data caps{};
    const ssize_t size = ::getxattr(file.constData(), "security.capability", &caps, sizeof caps);
    // Four bytes of flags plus one eight-byte pair make 12 at least; a failed read gives -1 and
    // ends here too.
    if (size < ssize_t(sizeof(quint32) + sizeof caps.data[0]))
        return false;
    const quint32 bit = quint32(1) << CAP_NET_ADMIN; // in the first 32-bit word
    return (le32toh(caps.magic_etc) & VFS_CAP_FLAGS_EFFECTIVE) && (le32toh(caps.data[0].permitted) & bit);
}

} // namespace ardo::host::core_launch
