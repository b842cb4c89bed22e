// The subscription converters. A core document is filtered by Sing2Sing; a Clash
// document goes through Clash2Kite (proxies to Kite nodes, a protocol-neutral form)
// and then Kite2Sing (Kite nodes to core outbounds). Every constructor throws
// ParseError (or a JSON library error) when its input cannot be converted.
#pragma once

#include "profiles/parser/tree_reader.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardo::parser {

// Common base: the converter's output list.
class Kite {
public:
    virtual ~Kite() = default;
    ojson outbounds = ojson::array();
    DropTally dropped; // entries of the document that did not become outbounds
};

// Keeps the proxy outbounds of a core configuration document, unchanged.
class Sing2Sing : public Kite {
public:
    explicit Sing2Sing(const QByteArray &text);
    // Takes an already read document (the parser reads the text only once).
    explicit Sing2Sing(ojson document);
};

// Converts the "proxies" of a Clash document; unsupported proxies are skipped.
class Clash2Kite : public Kite {
public:
    explicit Clash2Kite(const QByteArray &text);

    // The Kite node for one proxy mapping, or nothing when it is skipped (then
    // `unsupported`, when given, tells whether its kind was the reason).
    static std::optional<ojson> parseOutbound(ojson proxy, bool *unsupported = nullptr);

    struct Tls {
        std::string tlsType; // "tls" or "reality"
        ojson tlsSetting = ojson::object();
    };
    static Tls parseTLS(const ojson &proxy);

    // Host for a WebSocket transport: host, Host, or the same inside "headers".
    static std::string getHost(const ojson &map);

    // Megabits per second: an integer as is; a number or text with an optional unit
    // ("100", "1 Gbps", "50 MB/s") converted and rounded, at least 1 when positive;
    // anything else 0.
    static std::int64_t getSpeed(const ojson &value);
};

// Turns Kite nodes into core outbounds. The nodes move into the outbounds: the
// sources are left empty (a copy would double the work on large subscriptions).
class Kite2Sing : public Kite {
public:
    explicit Kite2Sing(const std::vector<Kite *> &sources);

    static ojson outbound(ojson node);
    static ojson bound(ojson node);
    static std::string parseSSPluginOpts(const ojson &map);
};

} // namespace ardo::parser
