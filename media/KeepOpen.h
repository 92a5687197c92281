#pragma once

class QDialog;

// Makes a dialog refuse Escape and every close request (the close box, the window manager), for
// the dialogs that only their own button, or their time, may end.
void RefuseEscapeAndClose(QDialog &dialog);
