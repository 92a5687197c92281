#pragma once
#include <functional>

// The whole program as `main` runs it: the command line, then the window and its event loop.
// `shown` runs once the main window is on the screen, before the loop starts (the start-up
// bench times the program through it).
int RunProgram(int argc, char **argv, const std::function<void()> &shown = {});
