#pragma once

// Sets up the data home and runs the program until its last window closes.
int RunQuillmere(int argc, char *argv[]);
