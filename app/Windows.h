#pragma once
#include <functional>
#include <memory>
#include <vector>

class QWidget;
struct TSession;

// Creates the windows the program keeps (WindowKinds), hidden, in their fixed order (MainThing
// first), on `session`, which outlives them.
void CreateWindows(TSession &session);
// Destroys them in reverse order.
void DestroyWindows();
// The program's name, desktop entry, icon and font fallbacks, once the application exists.
void DescribeApplication();

// One window of the program. `make` makes one afresh on a session, hidden and without a parent;
// a window that lives from start-up to the end has `create`, which makes the one the program
// keeps in its pointer (MainThing, EditFieldsForm...), and `destroy`, which frees it.
struct TWindowKind {
    std::function<std::unique_ptr<QWidget>(TSession &session)> make;
    std::function<void(TSession &session)> create;
    std::function<void()> destroy;
};
// Every window of the program: those CreateWindows keeps, in their order, then the dialogs the
// commands make for each showing, each made with every part shown. What must hold for all
// windows (plain-text labels, named controls) is checked over this list, and a test compares
// it with the window classes of the sources.
const std::vector<TWindowKind> &WindowKinds();
