#pragma once

// Keeps freed memory in the process between reads and pages: a report's
// rows and the PDF writer's page buffers are freed and taken again page
// after page, and handing them back to the system each time costs more
// than the work (the member report to PDF: 2.4 s with it, 3.3-3.5 s
// without). It sets the C library's heap for the whole process, so main()
// calls it once, first.
void KeepFreedMemory();

// Sets up the data home and runs the program until its last window closes.
int RunQuillmere(int argc, char *argv[]);

// Copy of the library in use into backups/ of the data home, the newest 7
// kept; nothing is written when the library has not changed since its last copy.
void BackUpAtExit();
