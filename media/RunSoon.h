#pragma once

#include <functional>

class QObject;

// Runs `job` from the event loop once the events already waiting are handled, unless `context`
// is destroyed first.
void RunSoon(QObject &context, std::function<void()> job);
