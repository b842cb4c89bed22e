// "subscription-userinfo" and the other numeric headers, from raw header bytes.
#include "profiles/subscription_headers.h"
#include "support/quiet_log.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ardo::test::silenceProgramLog();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = ardo::headerText(bytes);

    ardo::SubscriptionFigures figures;
    const auto bad = ardo::readSubscriptionUserinfo(text, figures);
    if (bad && bad->isEmpty())
        std::abort(); // a failure always names its key

    if (const auto n = ardo::parseHeaderInteger(text)) {
        // What parses as decimal must print back to the same number.
        if (ardo::parseHeaderInteger(QString::number(*n)) != n)
            std::abort();
    }
    if (const auto hours = ardo::parseUpdateInterval(text); hours && *hours < 0)
        std::abort();
    if (const auto url = ardo::parseWebPageUrl(text); url && !url->startsWith(QLatin1String("http")))
        std::abort();
    return 0;
}
