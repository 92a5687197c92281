#pragma once
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// Creates the program's windows, hidden, in their fixed order (MainThing first).
void CreateWindows();
// Destroys them in reverse order.
void DestroyWindows();
// The program's name, desktop entry, icon and font fallbacks, once the application exists.
void DescribeApplication();

// Makes one window of the program afresh, hidden and without a parent.
using TWindowMaker = std::function<std::unique_ptr<QWidget>()>;
// Every window of the program: those CreateWindows keeps, then the dialogs the commands make
// for each showing, each with every part shown. What must hold for all windows (plain-text
// labels, named controls) is checked over this list, and a test compares it with the window
// classes of the sources.
const std::vector<TWindowMaker> &WindowMakers();
