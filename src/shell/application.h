#pragma once

// Sets up the data home and runs the program until its last window closes.
int RunQuillmere(int argc, char *argv[]);

// Copy of the library in use into backups/ of the data home, the newest 7
// kept; nothing is written when the library has not changed since its last copy.
void BackUpAtExit();
