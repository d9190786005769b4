/*
 * Starts the program and returns ProgramMain's result as the process exit code.
 */
#include "app/ProgramMain.h"

int main()
{
    return ProgramMain();
}
