/*
 * Walks package index pages until one yields a data file: it picks an archive link from the page,
 * downloads the archive, unpacks it on a worker thread and reads data.json out of it. A failure on
 * one page is logged and becomes an empty text, which sends readUpdateData to the next page; a
 * non-empty text is parsed and settles the outcome, good or bad. The limits on unpacked bytes and
 * entries are enforced while unpacking, before the data concerned reaches the disk. The version
 * comparison at the end stands apart from this path.
 */
#include "service/updater.h"

#include "base/logger.h"
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "profiles/parser/tree_reader.h"
#include "settings/build_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <archive.h>
#include <archive_entry.h>
#include <gumbo.h>

#include <QCoroFuture>

#include <algorithm>
#include <climits>
#include <memory>

namespace ardo {

namespace {

// Joins the text below a node in document order, so that a file name split over nested elements,
// say a bold part and a plain part, is whole when collectAnchors searches it.
void collectText(const GumboNode *node, std::string &out) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
        node->type == GUMBO_NODE_WHITESPACE) {
        out += node->v.text.text;
        return;
    }
    // Comments and other node types contribute nothing.
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        collectText(static_cast<const GumboNode *>(children.data[i]), out);
}

void collectAnchors(const GumboNode *node, const QUrl &page, QStringList &out) {
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    if (node->v.element.tag == GUMBO_TAG_A) {
        if (const GumboAttribute *href = gumbo_get_attribute(&node->v.element.attributes, "href")) {
            std::string text;
            collectText(node, text);
            // The link text decides, not the href. On a page at "/simple/foo/" the href
            // "../../packages/foo-1.0.tar.gz" resolves to "/packages/foo-1.0.tar.gz" on the same
            // host.
            if (QString::fromUtf8(text).contains(QLatin1String(".tar.gz")))
                out << page.resolved(QUrl(QString::fromUtf8(href->value))).toString(QUrl::FullyEncoded);
        }
    }
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        collectAnchors(static_cast<const GumboNode *>(children.data[i]), page, out);
}

// A relative name without "..", "." only or empty components that would escape.
std::optional<QString> safeRelativeName(const QString &name) {
    // Leading slashes are refused before the split, which would drop them and turn "/etc/x" into
    // the harmless-looking "etc/x".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // One ".." refuses the whole name, even "a/../b", which would stay inside. "./a//b/" comes
        // out as "a/b", and "./" leaves nothing and is refused below.
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part == QLatin1String("."))
            continue;
        kept << part;
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char('/'));
}

// Frees the libarchive handle on every way out of extractTarGz, which throws at many points.
struct ArchiveReader {
    archive *a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

// Reads past the current entry's data; returns its length, or throws once it
// passes `allowance`.
qint64 skipEntryData(archive *a, qint64 allowance) {
    // The sum is checked after each read of at most 16384 bytes, so an entry far beyond the
    // allowance is abandoned early and not read to its end.
    qint64 skipped = 0;
    char buffer[16384];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n < 0)
            throw APPException(QStringLiteral("broken archive"));
        if (n == 0)
            return skipped;
        skipped += n;
        if (skipped > allowance)
            throw APPException(QStringLiteral("archive too big"));
    }
}

// The unpacking's outcome, carried back from the worker thread: exceptions do not
// cross a QFuture unless they are QExceptions.
struct Unpacked {
    // Empty together with a null error means the archive held nothing to unpack.
    std::optional<QString> top;
    // Null means success. The reader tests isNull, so an empty but non-null text still counts as a
    // failure.
    QString error;
};

} // namespace

QStringList bootstrapIndexUrls() {
    QStringList pages = settings::list(QStringLiteral("BOOTSTRAP_INDEX_URLS"));
    for (int n = 1; n <= 3; ++n) {
        const QString package = settings::value(QStringLiteral("BOOTSTRAP_PACKAGE_%1").arg(n));
        // A page without the placeholder stays as it is; one page may also hold several of them.
        pages.replaceInStrings(QStringLiteral("{package%1}").arg(n), package);
    }
    return pages;
}

QStringList tarGzLinks(const QByteArray &html, const QUrl &page) {
    QStringList links;
    GumboOutput *output =
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), static_cast<size_t>(html.size()));
    collectAnchors(output->root, page, links);
    // The nodes belong to the parser's output, so it is released only after the links have been
    // copied into strings of their own.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return links;
}

QCoro::Task<QString> fetchAndDownloadPypiPackage(QString page) {
    const QUrl pageUrl(page);
    const HttpResponse response = co_await httpGet(pageUrl, {}, BodyKind::bootstrapPage);
    if (response.statusCode != 200)
        throw APPException(QStringLiteral("Failed to fetch package info from mirror."));
    const QStringList links = tarGzLinks(response.body, pageUrl);
    if (links.isEmpty())
        throw APPException(QStringLiteral("No .tar.gz file found for ") + page +
                           QStringLiteral(" on Tsinghua mirror."));
    // The choice rests on the page's own order; the versions in the file names are not compared.
    co_return links.last();
}

std::optional<QString> extractTarGz(const QByteArray &archiveBytes, const QString &target, qint64 maxUnpacked,
                                    int maxEntries) {
    // libarchive reads straight from archiveBytes without copying it, so the bytes must stay
    // unchanged until the reader is freed.
    ArchiveReader reader;
    // Only the gzip filter and the tar format are switched on, so a zip, for instance, fails
    // instead of being unpacked.
    archive_read_support_filter_gzip(reader.a);
    archive_read_support_format_tar(reader.a);
    if (archive_read_open_memory(reader.a, archiveBytes.constData(),
                                 static_cast<size_t>(archiveBytes.size())) != ARCHIVE_OK)
        throw APPException(QStringLiteral("unreadable archive"));
    if (!QDir().mkpath(target))
        throw APPException(QStringLiteral("cannot create the unpack directory"));
    // Made absolute so that the returned folder does not depend on the working directory at the
    // time it is used.
    const QString root = QDir(target).absolutePath();

    std::optional<QString> first;
    qint64 total = 0;
    int entries = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.a, &entry);
        // The end is tested before the count goes up, so exactly maxEntries entries pass: with a
        // limit of 2, the third entry throws.
        if (r == ARCHIVE_EOF)
            break;
        // Skipped entries count too: each costs a walk step and maybe a directory.
        if (++entries > maxEntries)
            throw APPException(QStringLiteral("archive has too many entries"));
        // With ARCHIVE_WARN libarchive still delivers a usable entry; the other results end the
        // unpacking.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw APPException(QStringLiteral("broken archive"));
        // Null when the stored name cannot be converted to UTF-8; the raw bytes are then read in
        // the local encoding.
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const QString rawName =
            utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        const auto name = safeRelativeName(rawName);
        const mode_t type = archive_entry_filetype(entry);
        // Links could point the next write outside the directory; devices have no place here.
        const bool isLink =
            archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
        if (!name || isLink || (type != AE_IFREG && type != AE_IFDIR)) {
            logInfo() << "bootstrap archive: skipped an unsafe entry";
            // Its data is still decompressed to reach the next entry, so it counts.
            total += skipEntryData(reader.a, maxUnpacked - total);
            continue;
        }
        const QString out = root + QLatin1Char('/') + *name;
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(out))
                throw APPException(QStringLiteral("cannot create a directory of the archive"));
        } else {
            // A tar may list a file without an entry for its directory, so the parents are made
            // here.
            if (!QDir().mkpath(QFileInfo(out).absolutePath()))
                throw APPException(QStringLiteral("cannot create a directory of the archive"));
            QFile file(out);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw APPException(QStringLiteral("cannot write a file of the archive"));
            char buffer[16384];
            for (;;) {
                const la_ssize_t n = archive_read_data(reader.a, buffer, sizeof buffer);
                if (n < 0)
                    throw APPException(QStringLiteral("broken archive"));
                if (n == 0)
                    break;
                // Counted before the write, so the block that crosses the limit is not written.
                // With a limit of 100 and 60 bytes already skipped, a 50-byte file makes 110 and
                // throws.
                total += n;
                if (total > maxUnpacked)
                    throw APPException(QStringLiteral("archive too big"));
                if (file.write(buffer, n) != n)
                    throw APPException(QStringLiteral("cannot write a file of the archive"));
            }
        }
        // Reached only by entries that were unpacked, so skipped ones do not name the top folder.
        // "pkg-1.0/src/a.txt" gives root + "/pkg-1.0"; a file at the top level gives its own path.
        if (!first)
            first = root + QLatin1Char('/') + name->section(QLatin1Char('/'), 0, 0);
    }
    return first;
}

QCoro::Task<std::optional<QString>> extractTarGzInBackground(QByteArray archive, QString target,
                                                             qint64 maxUnpacked, int maxEntries) {
    // Inflating up to the cap takes seconds; the window keeps drawing meanwhile.
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QFuture<Unpacked> work = QtConcurrent::run([archive, target, maxUnpacked, maxEntries] {
        // What extractTarGz throws is turned into text here and thrown again as an APPException on
        // the awaiting side.
        try {
            return Unpacked{extractTarGz(archive, target, maxUnpacked, maxEntries), QString()};
        } catch (const std::exception &e) {
            return Unpacked{std::nullopt, exceptionText(e)};
        }
    });
    const Unpacked unpacked = co_await work;
    if (!unpacked.error.isNull())
        throw APPException(unpacked.error);
    co_return unpacked.top;
}

QCoro::Task<std::optional<QString>> downloadAndExtractGz(QString address, QString target) {
    const HttpResponse response = co_await httpGet(QUrl(address), {}, BodyKind::bootstrapArchive);
    if (response.statusCode != 200)
        co_return std::nullopt;
    // A missing, non-numeric, zero or negative setting takes the fallback.
    const auto setting = [](const char *name, qint64 fallback) {
        bool ok = false;
        const qint64 value = settings::value(QString::fromLatin1(name)).toLongLong(&ok);
        return ok && value > 0 ? value : fallback;
    };
    const qint64 maxUnpacked = setting("BOOTSTRAP_MAX_UNPACKED", qint64(16) * 1024 * 1024);
    // Clamped before the narrowing to int: 5000000000 becomes INT_MAX instead of wrapping to some
    // other number.
    const auto maxEntries = int(std::min<qint64>(setting("BOOTSTRAP_MAX_ENTRIES", 10000), INT_MAX));
    co_return co_await extractTarGzInBackground(response.body, target, maxUnpacked, maxEntries);
}

QCoro::Task<QString> readUpdateData2(QString page, QString directory) {
    try {
        const QString archive = co_await fetchAndDownloadPypiPackage(page);
        logInfo() << "bootstrap archive:" << QUrl(archive).fileName();
        // A fresh private directory: nothing another user prepared in the shared
        // temporary directory is followed or overwritten.
        QTemporaryDir unpackDir(QDir(directory).filePath(QStringLiteral("ardo-bootstrap-XXXXXX")));
        if (!unpackDir.isValid())
            throw APPException(QStringLiteral("cannot create the unpack directory"));
        const auto top = co_await downloadAndExtractGz(archive, unpackDir.path());
        if (!top)
            co_return QString();
        // The file has to be read inside this scope, because the destructor of unpackDir removes
        // the tree.
        QFile file(*top + QLatin1Char('/') + settings::value(QStringLiteral("BOOTSTRAP_DATA_FOLDER")) +
                   QStringLiteral("/data.json"));
        if (!file.open(QIODevice::ReadOnly))
            co_return QString();
        // Checked before readAll so that an oversized file is not loaded into memory. The
        // exception is caught below, so this too ends as an empty text.
        if (file.size() > kMaxUpdateDataBytes)
            throw APPException(QStringLiteral("the data file is too big"));
        co_return QString::fromUtf8(file.readAll());
    } catch (const std::exception &e) {
        logInfo() << "bootstrap page failed:" << page << exceptionText(e);
    }
    co_return QString();
}

QCoro::Task<ojson> readUpdateData(QStringList pages) {
    if (pages.isEmpty())
        pages = bootstrapIndexUrls();
    // The reference points into the coroutine's own copy of the list, so it holds across the
    // co_await.
    for (const QString &page : pages) {
        const QString text = co_await readUpdateData2(page, QDir::tempPath());
        if (text.isEmpty())
            continue;
        co_return parseUpdateData(text.toUtf8()); // a parse error ends the walk
    }
    throw APPException(appLocalizations().failedToReadUpdateData());
}

ojson parseUpdateData(const QByteArray &text) {
    // User::_getInfo passes the stored copy through here as well, so the limit covers both
    // sources.
    if (text.size() > kMaxUpdateDataBytes)
        throw APPException(QStringLiteral("bootstrap data is too big"));
    ojson doc;
    try {
        // Stored and copied whole at every start: a deep tree would overflow the stack.
        doc = parser::readJsonDocument(text, parser::TreeLimits{});
    } catch (const parser::ParseError &e) {
        throw APPException(QStringLiteral("bootstrap data cannot be read: ") + QString::fromUtf8(e.what()));
    }
    if (!doc.is_object())
        throw APPException(QStringLiteral("bootstrap data is not a JSON object"));
    return doc;
}

bool isVersionBigger(const QString &a, const QString &b) {
    const auto value = [](const QString &v) {
        const QStringList parts = v.split(QLatin1Char('.'));
        if (parts.size() < 3)
            throw APPException(QStringLiteral("invalid version: ") + v);
        qint64 n = 0;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const qint64 part = parts[i].toLongLong(&ok);
            if (!ok)
                throw APPException(QStringLiteral("invalid version: ") + v);
            // "1.10.0" becomes 1, 110, 11000 and "1.9.9" becomes 1, 109, 10909, so the first is
            // bigger, which a comparison as text would get wrong.
            n = n * 100 + part;
        }
        return n;
    };
    // n*100 form above equals major*10000 + minor*100 + patch.
    return value(a) > value(b);
}

} // namespace ardo
