// What every QML engine of the program needs before it loads the window.
#pragma once

class QQmlEngine;

namespace ardo {

// The Material style, the coroutine types for QML, the symbol font and the import
// path of the program's own module.
void setUpQml(QQmlEngine &engine);

} // namespace ardo
