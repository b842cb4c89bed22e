// Gives memory back to the system while the program waits in the tray: the heap's
// free pages, and the pages of the libraries, fonts and other files the process maps
// read-only. Those are clean copies of files, so the kernel drops them without writing
// anything and reads them again, page by page, when the window comes back. This is
// what desktop programs do when minimised to the tray (trimming the working set).
#pragma once

namespace ardo {

// The resident kilobytes the call released from this process's file mappings.
long releaseIdleMemory();

} // namespace ardo
