#pragma once
#include "media/SpeakMissing.h"

class QWidget;

extern const char OfferSpeakingQuestion[];

// Speaks the missing recordings of the open dictionary with a progress bar and Cancel, and says
// in the end how many it made. A missing language is shown as a message, nothing spoken.
TSpeakOutcome RunSpeakMissing(QWidget *parent);
// For a command that has just added entries (an import): when some have no recording, asks
// whether to speak them and does it on Yes; a dictionary without a language that can be spoken
// shows Dict|Properties... first.
void OfferToSpeakMissingRecordings(QWidget *parent);
