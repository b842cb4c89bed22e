// The bootstrap document comes from a download: any bytes end in a document or a
// refusal, never a crash, and a document that is taken can be kept and copied as the
// service client does at every start.
#include "base/types.h"
#include "service/updater.h"
#include "support/quiet_log.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ardo::test::silenceProgramLog();
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ardo::ojson doc = ardo::parseUpdateData(text);
        if (!doc.is_object())
            std::abort();
        const ardo::ojson kept = doc;
        const std::string stored = kept.dump();
        if (ardo::parseUpdateData(QByteArray::fromStdString(stored)) != doc)
            std::abort();
    } catch (const ardo::APPException &) {
    }
    return 0;
}
