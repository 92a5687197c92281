#pragma once

struct TSession;

// Creates the program's windows, hidden, in their fixed order (MainThing first), on `session`,
// which outlives them.
void CreateWindows(TSession &session);
// Destroys them in reverse order.
void DestroyWindows();
// The program's name, desktop entry, icon and font fallbacks, once the application exists.
void DescribeApplication();
