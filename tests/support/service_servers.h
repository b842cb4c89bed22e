// A local stand-in for the bootstrap pages of the service client: a PEP 503 index
// built from the fixture script and served over HTTP.
#pragma once

#include "support/tiny_http_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace ardo::test {

inline constexpr char kDataFolder[] = "test_data";

// A decoded query parameter of a request the local backend received.
inline QString queryValue(const QUrl &url, const char *key) {
    return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// The bootstrap data of a service on `base`: its order API, contact and home pages, one
// external payment method ("Card") and one plan ("pro.1") for English.
inline nlohmann::ordered_json serviceData(const std::string &base) {
    return {{"api_url", {base + "/api?key=k1"}},
            {"contact_url", {base + "/contact"}},
            {"official_url", {base + "/home"}},
            {"version", {{"current", "9.0.0"}}},
            {"prices",
             {{"payments", {{"other", {{{"name", "Card"}, {"url", base + "/pay?from=app"}}}}}},
              {"en_US",
               {{{"tab", "Plans"},
                 {"item",
                  {{{"id", "free.0"}, {"name", "Free"}, {"data1", "Free"}, {"data2", "1 GB"}, {"price", "0"}},
                   {{"id", "pro.1"}, {"name", "Pro"}, {"price", "9.99"}}}}}}}}}};
}

// Serves the tree of make_index.py; "/simple/x/" gives its index.html.
class PackageIndex {
public:
    explicit PackageIndex(const nlohmann::ordered_json &data) {
        QFile json(m_dir.filePath(QStringLiteral("data.json")));
        json.open(QIODevice::WriteOnly);
        json.write(QByteArray::fromStdString(data.dump()));
        json.close();
        QProcess make;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ARDO_EVIL_ABSOLUTE"), absoluteEscape());
        make.setProcessEnvironment(env);
        make.start(QStringLiteral("python3"), {QStringLiteral(ARDO_FIXTURES_DIR "/service/make_index.py"),
                                               root(), json.fileName(), QString::fromLatin1(kDataFolder)});
        make.waitForFinished(60000);
        ok = make.exitCode() == 0 && make.exitStatus() == QProcess::NormalExit;
        server.setHandler([this](const TinyHttpServer::Request &r) {
            ++hits[r.path];
            QString path = QString::fromUtf8(r.path).section(QLatin1Char('#'), 0, 0);
            if (path.endsWith(QLatin1Char('/')))
                path += QStringLiteral("index.html");
            QFile f(root() + path);
            if (path.contains(QLatin1String("..")) || !f.open(QIODevice::ReadOnly))
                return TinyHttpServer::Response{404, "not found", "text/plain"};
            return TinyHttpServer::Response{200, f.readAll(), "text/html"};
        });
    }
    QString root() const { return m_dir.filePath(QStringLiteral("tree")); }
    QString page(const char *name) const {
        return QString::fromLatin1(server.base()) + QStringLiteral("/simple/") + QLatin1String(name) +
               QLatin1Char('/');
    }
    // The service client reads its bootstrap data from this index's "good" page.
    void useForBootstrap() const {
        qputenv("ARDO_BOOTSTRAP_DATA_FOLDER", kDataFolder);
        qputenv("ARDO_BOOTSTRAP_INDEX_URLS", page("good").toUtf8());
    }
    // Where the archive's absolute entry points: inside this test's own directory.
    QString absoluteEscape() const { return m_dir.filePath(QStringLiteral("absolute-escape.txt")); }

    bool ok = false;
    TinyHttpServer server;
    QHash<QByteArray, int> hits;

private:
    QTemporaryDir m_dir;
};

} // namespace ardo::test
