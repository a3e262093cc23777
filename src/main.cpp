/*
 * Program entry: calls KeepFreedMemory, then returns RunQuillmere's result.
 */
#include "shell/application.h"

int main(int argc, char *argv[])
{
    KeepFreedMemory();
    return RunQuillmere(argc, argv);
}
