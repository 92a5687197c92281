#include "tests/support/ScriptedMessages.h"
