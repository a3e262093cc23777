#include "shell/application.h"

int main(int argc, char *argv[])
{
    return RunQuillmere(argc, argv);
}
