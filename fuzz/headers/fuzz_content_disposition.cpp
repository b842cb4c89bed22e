// The file name of a "content-disposition" header, from raw header bytes.
#include "profiles/subscription_headers.h"
#include "support/quiet_log.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ardo::test::silenceProgramLog();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString value = ardo::headerText(bytes);
    const QString name = ardo::fileNameFromContentDisposition(value);
    // The name comes out of the value (possibly percent-decoded, which only shrinks).
    if (name.size() > value.size())
        std::abort();
    return 0;
}
