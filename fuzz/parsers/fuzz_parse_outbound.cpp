// Subscription bodies come from strangers: any bytes must end in outbounds or the
// localised parse failure, never a crash, a hang or runaway memory.
#include "base/types.h"
#include "profiles/parser/profile_parser.h"
#include "support/quiet_log.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ardo::test::silenceProgramLog();
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ardo::ProfileRes res = ardo::tryParseOutbound(text);
        // Every result must be a list of tagged outbounds that prints as JSON.
        if (!res.outbounds.is_array() || res.outbounds.empty())
            std::abort();
        for (const auto &o : res.outbounds) {
            if (!o.is_object() || !o.contains("type"))
                std::abort();
        }
        (void)res.outbounds.dump();
    } catch (const ardo::APPException &) {
    }
    return 0;
}
