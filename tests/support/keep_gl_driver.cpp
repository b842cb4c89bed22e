// Linked into the sanitizer build's window tests and program only: keeps the software OpenGL
// driver loaded until the process ends. Mesa unloads it at exit, and LeakSanitizer
// then reports the driver's own state as leaks it can no longer name or suppress.
#include <dlfcn.h>

namespace {
[[maybe_unused]] void *const keptDriver = dlopen(ARDO_GL_DRIVER, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
} // namespace
