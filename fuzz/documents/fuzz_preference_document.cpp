// The stored preference document as the store reads it at start: any bytes end in a
// document or a refusal, never a crash; each stored profile is read one by one, and
// one that can be read writes back as something that reads the same again.
#include "profiles/parser/tree_reader.h"
#include "profiles/profile_item.h"
#include "state/global_provider.h"
#include "support/quiet_log.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ardo::test::silenceProgramLog();
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ardo::ojson doc;
    try {
        doc = ardo::readPreferenceDocument(text);
    } catch (const ardo::parser::ParseError &) {
        return 0;
    }
    const ardo::ojson copy = doc; // the store keeps the document as the base of its next save
    (void)copy.dump(-1, ' ', false, ardo::ojson::error_handler_t::replace);
    if (!doc.is_object() || !doc.contains("_allProfile") || !doc["_allProfile"].is_array())
        return 0;
    for (const ardo::ojson &element : doc["_allProfile"]) {
        std::unique_ptr<ardo::ProfileItem> profile;
        try {
            profile = ardo::ProfileItem::fromJson(element);
        } catch (const std::exception &) {
            continue; // kept unread and written back as it was
        }
        const ardo::ojson written = profile->toJson();
        const ardo::ojson again = ardo::ProfileItem::fromJson(written)->toJson();
        if (again != written)
            std::abort();
    }
    return 0;
}
