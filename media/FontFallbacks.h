#pragma once

// The forms name Windows faces ("Comic Sans MS", "MS Sans Serif", "Courier New", "Courier") that
// a Linux desktop rarely has; left to fontconfig, "Comic Sans MS" becomes a calligraphic face.
// This names a readable face of the same kind for each, used only when the face is missing.
// Call once after the application object exists, before any window is made.
void InstallFontFallbacks();
