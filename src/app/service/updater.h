// The bootstrap data: one JSON document published as data.json inside a source
// archive on PEP 503 "simple" pages of a package index and its mirrors. The pages,
// package names and the folder holding data.json are build settings
// (BOOTSTRAP_INDEX_URLS with {packageN} for BOOTSTRAP_PACKAGE_N, BOOTSTRAP_DATA_FOLDER).
//
// Archives are unpacked with libarchive into a fresh private directory (mode 0700)
// under the temporary directory, which is removed afterwards. Only plain files and
// directories are written; absolute names, ".." components, links and device entries
// are skipped (their data still counts towards the total), and an archive whose
// unpacked total passes BOOTSTRAP_MAX_UNPACKED, or whose entries pass
// BOOTSTRAP_MAX_ENTRIES, fails. The download itself stops at BOOTSTRAP_MAX_ARCHIVE
// bytes and each index page at BOOTSTRAP_MAX_PAGE.
#pragma once

#include "base/ojson.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <optional>

namespace ardo {

// The index pages to walk, from the build settings.
QStringList bootstrapIndexUrls();

// The first non-empty data file of the pages (the build settings' when `pages` is
// empty), parsed. Throws APPException "Failed to read update data" (localised) when no
// page yields one, or when that text is not a JSON object.
QCoro::Task<ojson> readUpdateData(QStringList pages = {});

// The data file's text from one page, or "" after any failure. The archive is
// unpacked into a fresh private directory under `directory`, removed afterwards.
QCoro::Task<QString> readUpdateData2(QString page, QString directory);

// The absolute address of the last ".tar.gz" link of the page. Throws on a status
// other than 200 or when the page lists none.
QCoro::Task<QString> fetchAndDownloadPypiPackage(QString page);

// The ".tar.gz" links of a page in document order: href resolved against the page,
// only anchors whose text contains ".tar.gz".
QStringList tarGzLinks(const QByteArray &html, const QUrl &page);

// Downloads and unpacks the archive into `target`. The top folder of the first
// unpacked entry, or nullopt for a status other than 200 or an archive with nothing
// to unpack. Throws APPException for an archive that cannot be read or is too big.
QCoro::Task<std::optional<QString>> downloadAndExtractGz(QString address, QString target);

// The same on a worker thread, so that the window keeps drawing.
QCoro::Task<std::optional<QString>> extractTarGzInBackground(QByteArray archive, QString target,
                                                             qint64 maxUnpacked, int maxEntries);

// The bootstrap document from its text (downloaded or stored), read with the bounded
// reader subscriptions use. Throws APPException when it is bigger than
// kMaxUpdateDataBytes, deeper or larger than the reader allows, not JSON, or not an
// object.
inline constexpr qint64 kMaxUpdateDataBytes = qint64(2) << 20;
ojson parseUpdateData(const QByteArray &text);

// Unpacks gzip-compressed tar bytes into `target` (see above).
std::optional<QString> extractTarGz(const QByteArray &archive, const QString &target, qint64 maxUnpacked,
                                    int maxEntries = 10000);

// major*10000 + minor*100 + patch of a over that of b. Throws APPException when either
// has fewer than three parts or a part that is not a decimal integer.
bool isVersionBigger(const QString &a, const QString &b);

} // namespace ardo
