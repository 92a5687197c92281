#include "media/RunSoon.h"
#include <QTimer>
#include <utility>

void RunSoon(QObject &context, std::function<void()> job)
{
    // A timer owned by the context rather than QTimer::singleShot with a functor: the analyzer
    // cannot see Qt take the functor's slot object over and reports it as lost.
    auto *timer = new QTimer(&context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, job = std::move(job)] {
        timer->deleteLater();
        job();
    });
    timer->start(0);
}
