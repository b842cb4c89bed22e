#include "ui/theme/font_list.h"

#include "ui/theme/fonts.h"

#include <QFontDatabase>

namespace ardo {

std::future<void> listFontsInBackground() {
    return std::async(std::launch::async, [] {
        // The aliases first: they change fontconfig's configuration, which must not
        // change while Qt reads it.
        registerFontAliases();
        QFontDatabase::families();
    });
}

} // namespace ardo
