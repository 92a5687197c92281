#pragma once

class QWidget;

// Forms are designed for fonts that the desktop may replace by wider ones. These make the font of
// a label or push button smaller until its caption fits the control's designed width, so that no
// caption is cut off and no control has to move.
void FitCaption(QWidget *control);
// FitCaption for every label, push button, check box and radio button below `parent`.
void FitCaptions(QWidget *parent);
// When some caption below `form` does not fit, gives the whole form a narrow face of the same
// size first, so that captions keep their size where they can (call before FitCaptions).
void PreferNarrowFace(QWidget *form);
