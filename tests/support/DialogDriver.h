#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

// A control a test asked for by name is not there.
struct TMissingControl : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The child of `parent` named `name`. A missing one fails the test by name and throws, so the
// test stops there (GoogleTest reports the exception and runs the next test) instead of
// crashing the whole program on a null pointer a line later.
template <typename T> T *FindControl(const QObject *parent, const char *name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found) {
        ADD_FAILURE() << "no control named \"" << name << "\"";
        throw TMissingControl(std::string("no control named ") + name);
    }
    return found;
}

// Answers the next modal dialog of type T (a QDialog subclass: one of our dialogs, QMessageBox,
// QFileDialog) once it is shown: call this BEFORE the code that opens the dialog.
// The returned flag becomes true when `act` has run. Nothing can hang: the watch gives up after
// `timeoutMs` when no such dialog appears, and a dialog that `act` left open is rejected after
// another `timeoutMs`.
//
//   auto answered = AnswerNextDialog<TSavingNameForm>([](TSavingNameForm *d) {
//       d->findChild<QLineEdit *>("Edit1")->setText("Spanish");
//       d->findChild<QPushButton *>("Button1")->click();
//   });
//   MainThing->New2Click();
//   EXPECT_TRUE(*answered);
template <typename T>
std::shared_ptr<bool> AnswerNextDialog(std::function<void(T *)> act, int timeoutMs = 5000)
{
    auto answered = std::make_shared<bool>(false);
    auto *poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, answered, act, timeoutMs]() {
        T *found = nullptr;
        if (auto *modal = qobject_cast<T *>(QApplication::activeModalWidget()))
            found = modal;
        if (!found) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *candidate = qobject_cast<T *>(w);
                if (candidate && candidate->isVisible() && candidate->isModal()) {
                    found = candidate;
                    break;
                }
            }
        }
        if (found) {
            poll->stop();
            poll->deleteLater();
            QPointer<T> dialog(found);
            act(found);
            *answered = true;
            // A dialog still open after the answer would block the test for ever.
            QTimer::singleShot(timeoutMs, qApp, [dialog]() {
                if (dialog && dialog->isVisible())
                    dialog->reject();
            });
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
    return answered;
}
