// Subscription parsing: a Clash document of 10,000 proxies and a core document of
// 10,000 outbounds, through the whole parser; and, to compare YAML libraries, the
// same Clash document read by libyaml, yaml-cpp and libfyaml (parse only, and parse
// into the converters' JSON tree). Each case runs in its own process so that its
// peak RSS is its own; the "baseline" line is a process that only builds the input.
//
//   bench_parsers            every case
//   bench_parsers CASE       one case
#include "bench_util.h"

#include "profiles/parser/profile_parser.h"
#include "profiles/parser/tree_reader.h"
#include "support/quiet_log.h"

#include <QByteArray>

#include <yaml-cpp/yaml.h>
#include <yaml.h>
#ifdef ARDO_BENCH_LIBFYAML
#include <libfyaml.h>
#endif

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Without an argument the program acts as a parent: it walks the case list for its names and
// starts itself once per name, one child after another. A child finds its case by that name,
// builds the input the case needs, runs it once untimed and then hands it to the shared harness. A
// wrong result ends the child with a non-zero status, which the parent counts. The environment is
// passed on to each child, so ARDO_BENCH_RUNS set for the parent also reaches the process that
// reads it.
extern char **environ;

using ardo::ojson;

namespace {

// Both generators write this many entries and the cases check for exactly this many, so one entry
// that a parser drops or adds fails the case.
constexpr int kCount = 10000;
// ARDO_BENCH_RUNS overrides (1 is handy under valgrind --tool=callgrind).
int runs() {
    // The value is 0 when the variable is unset or not a number, so those and negative values fall
    // back to 11. With 11 sorted times the median is the one at index 5, with five on each side.
    const int n = qEnvironmentVariableIntValue("ARDO_BENCH_RUNS");
    return n > 0 ? n : 11;
}

// A mix of the kinds providers publish, in block and in flow style.
QByteArray clashDocument() {
    QByteArray doc = "mixed-port: 7890\nmode: rule\nproxies:\n";
    const char *uuid = "2085667d-0f7a-445c-aeaf-2a70890bd747";
    for (int i = 0; i < kCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray server = "node" + n + ".example.net";
        // Eight kinds in turn give 1,250 entries of each. Cases 1, 3 and 6 are in block style, the
        // others in flow style.
        switch (i % 8) {
        case 0:
            doc += "  - {name: 'HK " + n + "', type: ss, server: " + server +
                   ", port: " + QByteArray::number(20000 + i % 1000) + ", cipher: aes-128-gcm, password: pw" +
                   n + ", udp: true}\n";
            break;
        case 1:
            doc +=
                "  - name: JP " + n + "\n    type: vmess\n    server: " + server +
                "\n    port: 443\n    uuid: " + uuid +
                "\n    alterId: 0\n    cipher: auto\n    tls: true\n    servername: " + server +
                "\n    network: ws\n    ws-opts:\n      path: /ray\n      headers:\n        Host: " + server +
                "\n";
            break;
        case 2:
            doc += "  - {name: SG " + n + ", type: trojan, server: " + server +
                   ", port: 443, password: trojan" + n + ", sni: " + server +
                   ", skip-cert-verify: false, alpn: [h2, http/1.1]}\n";
            break;
        case 3:
            // The public key starts with a hyphen but has no space after it, so YAML reads it as a
            // plain scalar and not as a list item.
            doc += "  - name: TW " + n + "\n    type: vless\n    server: " + server +
                   "\n    port: 443\n    uuid: " + uuid +
                   "\n    tls: true\n    flow: xtls-rprx-vision\n    servername: www.example.com\n    "
                   "reality-opts:\n"
                   "      public-key: -BFoZPGMA5tOd9c72WTml1g1Z5jYwlgZdbmKEqMJsX4\n      short-id: 0123abcd\n"
                   "    client-fingerprint: chrome\n";
            break;
        case 4:
            doc += "  - {name: KR " + n + ", type: hysteria2, server: " + server +
                   ", port: 443, password: hy" + n +
                   ", obfs: salamander, obfs-password: o, up: '50 Mbps', down: 300}\n";
            break;
        case 5:
            doc += "  - {name: DE " + n + ", type: tuic, server: " + server + ", port: 10443, uuid: " + uuid +
                   ", password: tuic, alpn: [h3]}\n";
            break;
        case 6:
            // The password is digits alone, such as '14', and is text only because of its quotes.
            // A reader that loses the quoting would turn it into a number.
            doc += "  - name: US " + n + "\n    type: ss\n    server: " + server +
                   "\n    port: 443\n    cipher: "
                   "chacha20-ietf-poly1305\n    password: '" +
                   n +
                   "'\n    plugin: obfs\n    plugin-opts:\n      mode: tls\n"
                   "      host: download.example.com\n";
            break;
        default:
            doc += "  - {name: FR " + n + ", type: vmess, server: " + server + ", port: 443, uuid: " + uuid +
                   ", alterId: 0, cipher: auto, network: grpc, tls: true, grpc-opts: {grpc-service-name: "
                   "svc}}\n";
            break;
        }
    }
    doc += "rules:\n  - GEOIP,CN,DIRECT\n  - MATCH,PROXY\n";
    return doc;
}

// Written as text directly, so that building it does not inflate the peak RSS.
QByteArray coreDocument() {
    // The array is left open after two entries, which is why each generated one begins with a
    // comma. The document ends up with 10,002 outbounds, yet the case expects 10,000: the selector
    // and the direct entry are not to be counted as nodes.
    QByteArray doc =
        R"({"log":{"level":"info"},"outbounds":[{"type":"selector","tag":"proxy"},{"type":"direct","tag":"direct"})";
    const char *uuid = "2085667d-0f7a-445c-aeaf-2a70890bd747";
    for (int i = 0; i < kCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The pieces are cut inside JSON strings and fit only in this order: `head` opens the
        // type's value, the literal in each case closes it and opens the tag, and `where` closes
        // the tag. For i = 4 they give {"type":"shadowsocks","tag":"ss
        // 4","server":"node4.example.net","server_port":443, and the case then adds its own fields
        // and the closing brace.
        const QByteArray head = R"(,{"type":")";
        const QByteArray where = R"(","server":"node)" + n + R"(.example.net","server_port":443)";
        switch (i % 4) {
        case 0:
            doc += head + R"(shadowsocks","tag":"ss )" + n + where +
                   R"(,"method":"aes-128-gcm","password":"pw)" + n + "\"}";
            break;
        case 1:
            doc +=
                head + R"(vmess","tag":"vmess )" + n + where + R"(,"uuid":")" + uuid +
                R"(","security":"auto","alter_id":0,"transport":{"type":"ws","path":"/ray","headers":{"Host":"cdn.example.net"}},"tls":{"enabled":true,"server_name":"cdn.example.net"}})";
            break;
        case 2:
            doc +=
                head + R"(trojan","tag":"trojan )" + n + where +
                R"(,"password":"pw","tls":{"enabled":true,"server_name":"t.example.net","alpn":["h2","http/1.1"]}})";
            break;
        default:
            doc +=
                head + R"(vless","tag":"vless )" + n + where + R"(,"uuid":")" + uuid +
                R"(","flow":"xtls-rprx-vision","tls":{"enabled":true,"server_name":"www.example.com","utls":{"enabled":true,"fingerprint":"chrome"},"reality":{"enabled":true,"public_key":"-BFoZPGMA5tOd9c72WTml1g1Z5jYwlgZdbmKEqMJsX4","short_id":"0123abcd"}}})";
            break;
        }
    }
    return doc + "]}";
}

// yaml-cpp and libfyaml into the same tree shape as the production reader.
ojson fromYamlCpp(const YAML::Node &n) {
    // Walks the node tree recursively and copies it. Keys are taken as scalars, which holds for
    // the generated document.
    switch (n.Type()) {
    case YAML::NodeType::Map: {
        ojson o = ojson::object();
        for (const auto &kv : n)
            o[kv.first.Scalar()] = fromYamlCpp(kv.second);
        return o;
    }
    case YAML::NodeType::Sequence: {
        ojson a = ojson::array();
        for (const auto &v : n)
            a.push_back(fromYamlCpp(v));
        return a;
    }
    case YAML::NodeType::Scalar:
        // yaml-cpp gives a quoted scalar the tag "!", so '14' stays text, while a plain 443 goes
        // through the production reader's own rules for numbers, booleans and the like.
        return n.Tag() == "!" ? ojson(n.Scalar()) : ardo::parser::resolvePlainScalar(n.Scalar());
    default:
        return ojson();
    }
}

#ifdef ARDO_BENCH_LIBFYAML
// A missing node, such as an empty value, becomes null. The text is copied into the tree, so the
// tree does not depend on the document afterwards.
ojson fromFyaml(fy_node *n) {
    if (!n)
        return ojson();
    switch (fy_node_get_type(n)) {
    case FYNT_MAPPING: {
        ojson o = ojson::object();
        // The iterator has to start as null; each call moves it on, and a null result ends the
        // loop.
        void *it = nullptr;
        while (fy_node_pair *p = fy_node_mapping_iterate(n, &it)) {
            std::size_t len = 0;
            // libfyaml returns a pointer into its own text with a length and no terminating zero,
            // so the string must be built from both.
            const char *k = fy_node_get_scalar(fy_node_pair_key(p), &len);
            o[std::string(k ? k : "", k ? len : 0)] = fromFyaml(fy_node_pair_value(p));
        }
        return o;
    }
    case FYNT_SEQUENCE: {
        ojson a = ojson::array();
        void *it = nullptr;
        while (fy_node *v = fy_node_sequence_iterate(n, &it))
            a.push_back(fromFyaml(v));
        return a;
    }
    default: {
        std::size_t len = 0;
        const char *s = fy_node_get_scalar(n, &len);
        const std::string text(s ? s : "", s ? len : 0);
        // Only the plain style is resolved to a type; a quoted or block scalar stays text, as in
        // fromYamlCpp().
        return fy_node_get_style(n) == FYNS_PLAIN ? ardo::parser::resolvePlainScalar(text) : ojson(text);
    }
    }
}
#endif

// at() throws when "proxies" is missing, so a tree of the wrong shape ends the process instead of
// counting as empty.
std::size_t sizeOf(const ojson &tree) {
    return tree.at("proxies").size();
}

// The name is at once the command-line argument, the key runOne() looks up and the label in the
// output, so it must be unique. `run` is called repeatedly and has to leave nothing behind that
// changes the next call.
struct Case {
    const char *name;
    std::function<void()> run;
};

// Making the list builds no input, so the parent can call this for the names alone and stay small.
// The documents are static because they must outlive this call and be kept from one run to the
// next.
std::vector<Case> cases() {
    static QByteArray clash;
    static QByteArray core;
    // Builds each document on first use only. The YAML cases pass false so that the core document
    // does not add to their peak memory; the baseline and the core case hold both.
    auto need = [](bool wantCore) {
        if (clash.isEmpty())
            clash = clashDocument();
        if (wantCore && core.isEmpty())
            core = coreDocument();
    };
    // Exits rather than asserts, so the check also works in builds without assertions and the
    // parent sees the failure.
    auto check = [](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "unexpected result\n");
            std::exit(1);
        }
    };
    // The entries capture `need` and `check` by copy, since both are locals that are gone once the
    // list is returned.
    return {
        {"baseline", [=] { need(true); }},
        {"tryParseOutbound clash 10k proxies",
         [=] {
             need(false);
             check(ardo::tryParseOutbound(clash).outbounds.size() == std::size_t(kCount));
         }},
        {"tryParseOutbound core 10k outbounds",
         [=] {
             need(true);
             check(ardo::tryParseOutbound(core).outbounds.size() == std::size_t(kCount));
         }},
        {"libyaml events only",
         [=] {
             need(false);
             yaml_parser_t p;
             yaml_parser_initialize(&p);
             // libyaml reads straight from this buffer without copying it, so `clash` must stay
             // unchanged until the parser is deleted.
             yaml_parser_set_input_string(&p, reinterpret_cast<const unsigned char *>(clash.constData()),
                                          std::size_t(clash.size()));
             bool done = false;
             while (!done) {
                 yaml_event_t e;
                 check(yaml_parser_parse(&p, &e) != 0);
                 // The type has to be read before yaml_event_delete(), which frees the event's
                 // strings and clears the event.
                 done = e.type == YAML_STREAM_END_EVENT;
                 yaml_event_delete(&e);
             }
             yaml_parser_delete(&p);
         }},
        {"libyaml to tree (production reader)",
         [=] {
             need(false);
             check(sizeOf(ardo::parser::readYamlDocument(clash)) == std::size_t(kCount));
         }},
        {"yaml-cpp Load",
         [=] {
             need(false);
             // yaml-cpp takes a std::string, so the time of this case includes copying the
             // document into one.
             check(YAML::Load(clash.toStdString())["proxies"].size() == std::size_t(kCount));
         }},
        {"yaml-cpp Load to tree",
         [=] {
             need(false);
             check(sizeOf(fromYamlCpp(YAML::Load(clash.toStdString()))) == std::size_t(kCount));
         }},
#ifdef ARDO_BENCH_LIBFYAML
        {"libfyaml events only",
         [=] {
             need(false);
             fy_parse_cfg cfg{nullptr, FYPCF_QUIET, nullptr, nullptr};
             fy_parser *p = fy_parser_create(&cfg);
             fy_parser_set_string(p, clash.constData(), std::size_t(clash.size()));
             while (fy_event *e = fy_parser_parse(p))
                 fy_parser_event_free(p, e);
             // The parse loop ends on a null event both at the end of the input and on an error,
             // and the quiet flag suppresses the message; this check tells the two apart.
             check(!fy_parser_get_stream_error(p));
             fy_parser_destroy(p);
         }},
        {"libfyaml document to tree",
         [=] {
             need(false);
             fy_parse_cfg cfg{nullptr, FYPCF_QUIET, nullptr, nullptr};
             fy_document *d =
                 fy_document_build_from_string(&cfg, clash.constData(), std::size_t(clash.size()));
             check(d != nullptr);
             check(sizeOf(fromFyaml(fy_document_root(d))) == std::size_t(kCount));
             // Destroyed only after the walk, since the nodes belong to the document.
             fy_document_destroy(d);
         }},
#endif
    };
}

int runOne(const char *name) {
    ardo::test::silenceProgramLog();
    for (const Case &c : cases()) {
        if (std::strcmp(c.name, name) != 0)
            continue;
        // The baseline is run once and prints no times, only the input size and the peak memory to
        // hold the other cases against.
        if (std::strcmp(name, "baseline") == 0) {
            c.run();
            std::printf("%-48s inputs %.1f MiB YAML; peak RSS %7.1f MiB\n", name,
                        double(clashDocument().size()) / 1048576.0,
                        double(ardo::bench::peakRssKiB()) / 1024.0);
            return 0;
        }
        c.run(); // builds the inputs; not measured
        // Taken after the untimed run, so the mean leaves out building the input. It spans all
        // runs: 550 ms over 11 runs prints as 50 ms.
        const double before = ardo::bench::cpuMs();
        ardo::bench::measure(name, runs(), c.run);
        std::printf("%-48s CPU time %9.3f ms per run (mean)\n", "", (ardo::bench::cpuMs() - before) / runs());
        return 0;
    }
    std::fprintf(stderr, "unknown case %s\n", name);
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc > 1)
        return runOne(argv[1]);
    // Puts out whatever the parent has buffered before the children write to the same output.
    std::fflush(stdout);
    int failures = 0;
    for (const Case &c : cases()) {
        // The case name becomes the child's first argument, which sends it into runOne() instead
        // of starting children of its own. The list must end in a null pointer.
        char *args[] = {argv[0], const_cast<char *>(c.name), nullptr};
        pid_t pid = 0;
        // /proc/self/exe finds this same program whatever the working directory or argv[0].
        // posix_spawn() returns an error number, not -1, so any non-zero value means no child to
        // wait for.
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
            ++failures;
            continue;
        }
        int status = 0;
        // Waiting before the next start keeps the cases from competing for the processor and the
        // memory.
        waitpid(pid, &status, 0);
        // Adds one unless the child exited normally with 0; the status code is meaningful only
        // after a normal exit, so a child killed by a signal is caught by the first test. The
        // remaining cases still run.
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failures ? 1 : 0;
}
