#pragma once

// Creates the program's windows, hidden, in their fixed order (MainThing first).
void CreateWindows();
// Destroys them in reverse order.
void DestroyWindows();
// The program's name, desktop entry, icon and font fallbacks, once the application exists.
void DescribeApplication();
