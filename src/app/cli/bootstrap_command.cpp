// ardoctl bootstrap [--index URL]...: the bootstrap document the program's walk finds,
// unpacked exactly as the program does, printed as JSON.
#include "base/blocking_wait.h"
#include "base/types.h"
#include "cli/cli.h"
#include "service/updater.h"

#include <QTextStream>

#include <cstdio>

namespace ardo::cli {

int bootstrapCommand(const QStringList &arguments) {
    QStringList pages;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--index") && i + 1 < arguments.size()) {
            pages << arguments[++i];
        } else {
            QTextStream(stderr) << "usage: ardoctl bootstrap [--index URL]...\n";
            return 2;
        }
    }
    try {
        const ojson doc = blockingWait(readUpdateData(pages));
        const std::string text = doc.dump(2);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const std::exception &e) {
        QTextStream(stderr) << exceptionText(e) << '\n';
        return 1;
    }
}

} // namespace ardo::cli
