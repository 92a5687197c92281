#pragma once

class QWidget;

// Places a window in the middle of its screen's available area, as every window of the
// program is when it is shown.
void CentreOnScreen(QWidget &window);
