// The system's font list, read on a worker thread while the main thread starts the
// store and the QML engine. Qt lists every installed font (through fontconfig) the
// first time any font is resolved, which would otherwise hold up the window's
// creation on the main thread.
#pragma once

#include <future>

namespace ardo {

// Starts listing the fonts; the main thread's first font lookup waits for the list
// (Qt's font database is guarded by one lock). The answer must be kept until the
// listing ends: its destructor waits for it, and the application object must outlive
// it.
[[nodiscard]] std::future<void> listFontsInBackground();

} // namespace ardo
