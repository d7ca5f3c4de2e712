/*
 * Notes once, at construction, whether standard error is a terminal.
 */
#include "tools/zelor-scan/Console.h"

#include <unistd.h>

TConsole::TConsole() : redessinable_(::isatty(STDERR_FILENO) != 0) {}

TConsole::~TConsole() = default;
