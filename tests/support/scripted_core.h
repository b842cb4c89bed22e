// A scripted stand-in for the core's control API on 127.0.0.1 and a scripted
// runner, for the logic of the core handler and the store. The real core and the
// real runner are exercised by the host and end-to-end tests.
#pragma once

#include "base/types.h"
#include "core/core_runner.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace ardo::test {

// Answers /connections and /proxies like a core, or fails while `down` (or for the
// first `failFirst` reads). Records the selector switches, mode changes and latency
// tests it receives.
struct ScriptedCore {
    QHttpServer server;
    int port = 0;
    bool down = false;
    bool proxiesDown = false; // node reads fail, liveness reads still answer
    int failFirst = 0;
    int requests = 0;
    int trafficReads = 0; // requests to /connections alone
    QStringList calls;    // "PUT /proxies/proxy {...}" and the like

    ScriptedCore() {
        auto fail = [] {
            return QHttpServerResponse("down", QHttpServerResponder::StatusCode::ServiceUnavailable);
        };
        server.route(QStringLiteral("/connections"), [this, fail] {
            ++requests;
            ++trafficReads;
            if (down || failFirst > 0) {
                --failFirst;
                return fail();
            }
            return QHttpServerResponse(QJsonObject{
                {"uploadTotal", 10}, {"downloadTotal", 20}, {"memory", 1}, {"connections", QJsonArray{}}});
        });
        server.route(QStringLiteral("/proxies"), [this, fail] {
            ++requests;
            if (down || proxiesDown)
                return fail();
            QFile f(QStringLiteral(ARDO_FIXTURES_DIR "/core/proxies.json"));
            f.open(QIODevice::ReadOnly);
            return QHttpServerResponse("application/json", f.readAll());
        });
        server.route(QStringLiteral("/proxies/proxy"), [this](const QHttpServerRequest &r) {
            calls << QStringLiteral("PUT /proxies/proxy ") + QString::fromUtf8(r.body());
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
        });
        server.route(QStringLiteral("/configs"), [this](const QHttpServerRequest &r) {
            calls << QStringLiteral("PATCH /configs ") + QString::fromUtf8(r.body());
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
        });
        server.route(QStringLiteral("/group/proxy/delay"), [this] {
            calls << QStringLiteral("GET /group/proxy/delay");
            return QHttpServerResponse(QJsonObject{{"A", 50}});
        });
        server.route(QStringLiteral("/proxies/<arg>/delay"), [this](const QString &name) {
            calls << QStringLiteral("GET /proxies/%1/delay").arg(name);
            return QHttpServerResponse(QJsonObject{{"delay", 77}});
        });
        port = server.listen(QHostAddress::LocalHost, 0);
    }
};

class ScriptedRunner : public CoreRunner {
public:
    QString shareDir;
    std::optional<QString> refuse;
    bool installed = true;
    bool failStop = false;
    int starts = 0, stops = 0, installs = 0;
    QString lastConfig;
    QCoro::Task<> startCore(QString config) override {
        ++starts;
        lastConfig = config;
        if (refuse)
            throw APPException(*refuse);
        co_return;
    }
    QCoro::Task<> stopCore() override {
        ++stops;
        if (failStop)
            throw APPException(QStringLiteral("the host could not stop the tunnel"));
        co_return;
    }
    QCoro::Task<bool> checkInstall() override { co_return bool(installed); }
    QCoro::Task<> installProfile() override {
        ++installs;
        installed = true;
        co_return;
    }
    // A copy: GCC 12 moves from a member named in co_return.
    QCoro::Task<QString> getShareDir() override { co_return QString(shareDir); }
};

} // namespace ardo::test
