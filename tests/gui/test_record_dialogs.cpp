// The two recording dialogs against a fake device that logs what it is asked; the timers are
// driven by the tests.
#include "tests/support/SoundLeaks.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include "tests/support/ScriptedMessages.h"
#include "core/Settings.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "media/WaveDevice.h"
#include "core/WaveFormat.h"
#include "media/WaveHeaderTemplate.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

// Runs the until-STOP and the timed recording dialog and compares the device log, the file on
// disk, the widgets and the messages with what is expected. The fixture opens a dictionary, sets
// the options and installs a factory for logging devices; activating a dialog then writes a header
// to the target, asks that factory for a device, opens it and records. From there a test either
// calls the tick handler itself, for an exact count, or runs the dialog modally with real timers.
// The devices made during a test write to one shared log, so tests that record several times clear
// it between rounds. The last two tests put the real device back and are skipped when there is no
// sound server.
VOCABRIX_SOUND_LIBRARIES_KEEP_MEMORY()

namespace {

// Shared by the test and the devices its factory makes: the test fills in `failing` and
// `lostSeconds` beforehand, and the devices append to `calls`. It outlives each device, so it can
// still be read after the dialog has let the device go.
struct TDeviceLog {
    // In the order received; open and save carry the file's path, as in "open " + target, while
    // the others are the bare word.
    std::vector<std::string> calls;
    std::set<std::string> failing; // "open", "record", "stop", "save", "close"
    double lostSeconds = 0;
};

// Tests derive from this to change one answer (TSmallDevice) or to look at the moment of one call
// (TTimerWatch) while the logging stays the same.
class TLoggingDevice : public TWaveDevice {
public:
    explicit TLoggingDevice(std::shared_ptr<TDeviceLog> log)
        : log_(std::move(log))
    {
    }
    void Open(const std::string &file) override { Step("open " + file, "open"); }
    void Record() override { Step("record", "record"); }
    void Stop() override { Step("stop", "stop"); }
    void Save(const std::string &file) override
    {
        // The step comes first: when "save" is set to fail it throws here, and the target keeps
        // what it held before.
        Step("save " + file, "save");
        // Leaves a real, readable sound at the target, as a save would. Its format is fixed and
        // does not follow the quality in the options.
        sound::WriteTone(file, 0.1, 440, 11025, 1, SF_FORMAT_PCM_U8);
    }
    void Close() override { Step("close", "close"); }
    double LostSeconds() const override { return log_->lostSeconds; }

private:
    // `call` is the text that is logged, `kind` the key looked up in `failing`, so a test can make
    // "open" fail without naming the file.
    void Step(const std::string &call, const std::string &kind)
    {
        // Logged before the check, so a refused call still shows in the log: with "open" failing,
        // the log holds exactly the one open entry.
        log_->calls.push_back(call);
        // There is no full stop here, yet the tests expect "The device refused to open." with one:
        // it is added on the way to the message box.
        if (log_->failing.count(kind))
            throw TMediaError("The device refused to " + kind);
    }
    std::shared_ptr<TDeviceLog> log_;
};

// `quality` counts from 1 while the templates count from 0, so quality 3 reads entry 2. It is not
// checked here: a caller with a value such as 0 or 7 must first map it to the header it expects,
// as HeaderFollowsTheQuality does.
std::string HeaderBytes(int quality)
{
    const TWaveHeader &h = WaveHeaderTemplate[quality - 1];
    return std::string(h.begin(), h.end());
}

using TCalls = std::vector<std::string>;

// Members are built in the order they are declared, and `dict` refers into `base`, so `base` has
// to stay above it.
class RecordDialogTest : public ::testing::Test {
protected:
    // One second at quality 1 keeps the modal tests short: a timed recording is then 10 ticks of
    // 100 ms.
    void SetUp() override
    {
        base.OpenDict("Test");
        options.WaveQuality = 1;
        options.RecordSeconds = 1;
        // Worked out after OpenDict, because the path is made from the opened dictionary's folder
        // and name.
        target = JoinPath(JoinPath(dict.AppDir, dict.DictName), "1.wav");
        // The lambda takes its own copy of the shared pointer and not `this`, so an installed
        // factory keeps the log alive by itself.
        SetWaveDeviceFactory([log = log] { return std::make_unique<TLoggingDevice>(log); });
    }
    void TearDown() override
    {
        // The factory is set for the whole program, not for one fixture, so it must be emptied
        // here or later tests would get logging devices. An empty factory means the real device.
        SetWaveDeviceFactory({});
        // Override cursors form a stack in the application. A test that ends early may leave some
        // on it, and Busy() would then be true in the next test, so the stack is emptied
        // completely.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // The log while a recording is under way, before anything has ended it.
    TCalls Recorded() const { return { "open " + target, "record" }; }
    // The log of a recording carried through to its end. The order matters: the sound is saved
    // after the stop and before the close.
    TCalls Finished() const
    {
        return { "open " + target, "record", "stop", "save " + target, "close" };
    }
    // Runs the dialog modally; `during` runs once it is up; rejected after `limitMs` whatever
    // happens.
    template <typename T>
    int Exec(T &dialog, std::function<void()> during, int afterMs = 300, int limitMs = 8000)
    {
        QTimer act, limit;
        act.setSingleShot(true);
        limit.setSingleShot(true);
        QObject::connect(&act, &QTimer::timeout, during);
        QObject::connect(&limit, &QTimer::timeout, [&dialog] { dialog.reject(); });
        // An empty `during` is connected but its timer is never started; calling an empty
        // std::function would throw.
        if (during)
            act.start(afterMs);
        // Both timers are started before exec(), which blocks until the dialog ends, and fire from
        // its event loop. They are local, so a limit that was not reached dies with this call and
        // cannot reject a later run.
        limit.start(limitMs);
        return dialog.exec();
    }

    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
    TScriptedMessages messages;
    TOptionValues options;
    std::shared_ptr<TDeviceLog> log = std::make_shared<TDeviceLog>();
    std::string target;
};

// Both windows as designed: caption, fixed client size, no title-bar buttons, and each
// control's place, font and text (16 px fonts are 12 pt at 96 dpi).
TEST(RecordDialogForms, WindowsAndControlsAreAsDesigned)
{
    // The dialogs are built but never activated or shown, so this checks their initial state; that
    // is why Label2 is expected to be empty.
    const TOptionValues options;
    TSilentMessages messages;
    struct TControl {
        const char *name;
        QRect geometry; // an empty size: only the place is fixed
        // Null leaves the font unchecked.
        const char *family;
        bool bold;
        // Compared for labels and buttons only, so it may be null for the progress bar but for no
        // other control.
        const char *text;
        // False leaves the colour unchecked; it does not demand another colour.
        bool black;
    };
    struct TForm {
        std::unique_ptr<QDialog> dialog;
        const char *caption;
        QSize client;
        std::vector<TControl> controls;
    };
    TForm forms[] = {
        { std::make_unique<TRecUntilPressForm>(messages, options), "   Recording...", { 356, 155 },
            {
                { "Label1", { 34, 13, 101, 23 }, "Comic Sans MS", false, "Recording... ", true },
                { "Label2", { 74, 61, 0, 0 }, "MS Sans Serif", false, "", false },
                { "Button1", { 117, 96, 100, 34 }, "MS Sans Serif", true, "STOP", true },
            } },
        { std::make_unique<TRecordForSecForm>(messages, options), "Recording...", { 359, 155 },
            {
                { "Label1", { 24, 24, 94, 23 }, "Comic Sans MS", true, "Recording...", true },
                { "ProgressBar1", { 80, 71, 177, 26 }, nullptr, false, nullptr, false },
            } },
    };
    for (TForm &form : forms) {
        SCOPED_TRACE(form.caption);
        QDialog &d = *form.dialog;
        EXPECT_EQ(d.windowTitle().toStdString(), form.caption);
        EXPECT_EQ(d.size(), form.client);
        // Minimum and maximum both equal to the size are what keep the window from being resized.
        EXPECT_EQ(d.minimumSize(), form.client);
        EXPECT_EQ(d.maximumSize(), form.client);
        const Qt::WindowFlags flags = d.windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags
            & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint
                | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
        for (const TControl &c : form.controls) {
            SCOPED_TRACE(c.name);
            QWidget *w = d.findChild<QWidget *>(c.name);
            ASSERT_NE(w, nullptr);
            if (c.geometry.isEmpty()) {
                EXPECT_EQ(w->pos(), c.geometry.topLeft());
            } else {
                EXPECT_EQ(w->geometry(), c.geometry);
            }
            if (c.family) {
                EXPECT_EQ(w->font().family().toStdString(), c.family);
                EXPECT_EQ(w->font().pointSize(), 12);
                EXPECT_EQ(w->font().bold(), c.bold);
            }
            if (c.black) {
                // A widget that was never shown may not have been polished yet, and its palette
                // could still lack what the style or a style sheet sets.
                w->ensurePolished();
                EXPECT_EQ(w->palette().color(w->foregroundRole()), QColor(Qt::black));
            }
            if (auto *label = qobject_cast<QLabel *>(w)) {
                EXPECT_EQ(label->text().toStdString(), c.text);
            }
            if (auto *button = qobject_cast<QPushButton *>(w)) {
                EXPECT_EQ(button->text().toStdString(), c.text);
            }
        }
    }
    auto *bar = forms[1].dialog->findChild<QProgressBar *>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    // Only the minimum is checked here: the maximum depends on the recording time and is tested
    // after activation.
    EXPECT_EQ(bar->minimum(), 0);
    // The timed dialog has no button: nothing but the time ends it.
    EXPECT_TRUE(forms[1].dialog->findChildren<QPushButton *>().isEmpty());
}

// Until STOP.
class UntilStopTest : public RecordDialogTest {
protected:
    void SetUp() override
    {
        // Must come first, as it works out `target`. The dialog itself was already built with the
        // fixture, before the options were set, so these tests rely on it reading them at
        // activation.
        RecordDialogTest::SetUp();
        dialog.RecordInto(target);
    }
    QLabel *Label2() { return dialog.findChild<QLabel *>("Label2"); }
    QTimer *Timer1() { return dialog.findChild<QTimer *>("Timer1"); }
    QPushButton *Stop() { return dialog.findChild<QPushButton *>("Button1"); }
    // Calls the handler directly. The dialog's own timer may be active but needs a running event
    // loop to fire, so no stray tick is added to the count.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dialog.Timer1Timer();
    }
    // Declared in the derived class, so it is built after `messages` and `options` and destroyed
    // before them.
    TRecUntilPressForm dialog { messages, options };
};

TEST_F(UntilStopTest, WindowHasNoTitleBarButtons)
{
    EXPECT_EQ(dialog.windowTitle(), "   Recording...");
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(Stop()->text(), "STOP");
    EXPECT_EQ(Label2()->text(), "");
}

TEST_F(UntilStopTest, ActivationWritesTheHeaderOpensAndRecords)
{
    dialog.FormActivate();
    EXPECT_EQ(Label2()->text(), "Recording for:");
    // The logging device writes nothing on open or record, so these bytes can only come from the
    // dialog.
    EXPECT_EQ(ReadFile(target), HeaderBytes(1));
    EXPECT_EQ(log->calls, Recorded());
    EXPECT_TRUE(Timer1()->isActive());
    EXPECT_EQ(Timer1()->interval(), 100);
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

// Pending window events (the dialog's painting) are handled after the header is written and
// before the device is opened; the timer runs before the record command is sent.
TEST_F(UntilStopTest, PendingEventsRunBetweenHeaderAndOpen)
{
    // Matches no header, so the comparison below fails if the event was never handled.
    std::string headerAtEvents = "not run";
    QTimer::singleShot(0, [this, &headerAtEvents] {
        headerAtEvents = ReadFile(target);
        log->calls.push_back("events");
    });
    struct TTimerWatch : TLoggingDevice {
        TTimerWatch(std::shared_ptr<TDeviceLog> log, QTimer *timer)
            : TLoggingDevice(std::move(log))
            , timer_(timer)
        {
        }
        void Record() override
        {
            // Read before the base class logs the call, so it shows the timer's state at the
            // moment the record command arrives.
            timerWasRunning = timer_->isActive();
            TLoggingDevice::Record();
        }
        QTimer *timer_;
        bool timerWasRunning = false;
    };
    TTimerWatch *device = nullptr;
    SetWaveDeviceFactory([this, &device] {
        auto d = std::make_unique<TTimerWatch>(log, Timer1());
        // The dialog owns the device. This plain pointer is good only until Button1Click at the
        // end of the test makes the dialog let go of it, so the flag is read before that.
        device = d.get();
        return d;
    });
    dialog.FormActivate();
    EXPECT_EQ(headerAtEvents, HeaderBytes(1));
    EXPECT_EQ(log->calls, (TCalls { "events", "open " + target, "record" }));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->timerWasRunning);
    dialog.Button1Click();
}

TEST_F(UntilStopTest, LabelCountsTicks)
{
    // The seconds are the ticks divided by 10 and the tenths the remainder: 25 ticks give 2 and 5,
    // shown as 2.5. The largest count, 2999, is one tick short of where the default device ends
    // the recording.
    const struct {
        int ticks;
        const char *text;
    } cases[] = { { 1, "Recording For:0.1 seconds" }, { 25, "Recording For:2.5 seconds" },
        { 95, "Recording For:9.5 seconds" }, { 100, "Recording For:10.0 seconds" },
        { 2999, "Recording For:299.9 seconds" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ticks);
        // Activated again without a stop in between: each activation sets the count back to zero,
        // so the cases do not add up.
        dialog.FormActivate();
        Ticks(c.ticks);
        EXPECT_EQ(Label2()->text().toStdString(), c.text);
        EXPECT_EQ(dialog.ElapsedTime(), c.ticks);
        EXPECT_EQ(dialog.ElapsedSeconds(), c.ticks / 10);
        EXPECT_EQ(dialog.ElapsedTenths(), c.ticks % 10);
    }
}

// The device keeps only so much: the recording stops there, says so, and is saved whole, so
// that the label never counts on past what the file holds.
TEST_F(UntilStopTest, TheRecordingStopsWhereTheDeviceStopsKeeping)
{
    struct TSmallDevice : TLoggingDevice {
        using TLoggingDevice::TLoggingDevice;
        // Not a whole number of ticks, on purpose: 125 ticks are 12.5 seconds and still fit, while
        // 126 would be 12.6 and exceed 12.56, so the recording must end at tick 125.
        double CapacitySeconds() const override { return 12.56; }
    };
    const struct {
        const char *device;
        int lastTick;
        const char *label;
        const char *message;
    } cases[] = {
        { "default", 3000, "Recording For:300.0 seconds",
            "The recording stopped at 300.0 seconds, the longest a recording can be." },
        { "small", 125, "Recording For:12.5 seconds",
            "The recording stopped at 12.5 seconds, the longest a recording can be." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        // This factory stays in place for the rest of the test, so the "default" case has to come
        // first.
        if (std::string(c.device) == "small")
            SetWaveDeviceFactory([log = log] { return std::make_unique<TSmallDevice>(log); });
        log->calls.clear();
        messages.Clear();
        dialog.FormActivate();
        // One tick short of the limit nothing has been said and the device is still held; the
        // single tick after it does everything at once: message, stop, save, close and accept.
        Ticks(c.lastTick - 1);
        EXPECT_TRUE(messages.MessagesShown().empty());
        EXPECT_TRUE(dialog.HasDevice());
        Ticks(1);
        EXPECT_EQ(Label2()->text().toStdString(), c.label);
        EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { c.message });
        EXPECT_EQ(log->calls, Finished());
        EXPECT_FALSE(Timer1()->isActive());
        EXPECT_FALSE(dialog.HasDevice());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(UntilStopTest, StopBeforeTheFirstTickSavesAndCloses)
{
    dialog.FormActivate();
    Stop()->click();
    EXPECT_EQ(Label2()->text(), "Recording for:");
    EXPECT_EQ(log->calls, Finished());
    EXPECT_FALSE(Timer1()->isActive());
    EXPECT_FALSE(dialog.HasDevice());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The header written at activation has been replaced by the tone that the logging device
    // saves.
    EXPECT_TRUE(sound::ReadSound(target).ok);
}

TEST_F(UntilStopTest, SecondRecordingStartsFromZero)
{
    dialog.FormActivate();
    Ticks(37);
    Stop()->click();
    log->calls.clear();
    dialog.FormActivate();
    EXPECT_EQ(Label2()->text(), "Recording for:");
    EXPECT_EQ(dialog.ElapsedTime(), 0);
    Ticks(1);
    EXPECT_EQ(Label2()->text(), "Recording For:0.1 seconds");
    EXPECT_EQ(log->calls, Recorded());
}

// Any other value has no header of its own: such recordings are made as telephone quality.
TEST_F(UntilStopTest, HeaderFollowsTheQuality)
{
    // Pairs of the quality set and the header expected. The first names its type so that the
    // others can be written as bare braces.
    for (const auto &[quality, header] :
        { std::pair { 1, 1 }, { 2, 2 }, { 3, 3 }, { 0, 1 }, { 7, 1 }, { -1, 1 } }) {
        SCOPED_TRACE(quality);
        options.WaveQuality = quality;
        dialog.FormActivate();
        EXPECT_EQ(ReadFile(target), HeaderBytes(header));
        // Ends this round's recording, which also puts the saved tone over the header, so the next
        // round's header is newly written.
        dialog.Button1Click();
    }
}

TEST_F(UntilStopTest, HeaderFailureIsShownAndNothingIsRecorded)
{
    // The folder does not exist, so writing the header fails before a device is opened.
    dialog.RecordInto(JoinPath(JoinPath(dict.AppDir, "Missing"), "1.wav"));
    dialog.FormActivate();
    ASSERT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_NE(messages.ErrorsShown()[0].find("Missing/1.wav"), std::string::npos);
    EXPECT_EQ(messages.ErrorsShown()[0].back(), '.');
    EXPECT_TRUE(log->calls.empty());
    EXPECT_FALSE(Timer1()->isActive());
    // STOP must still close the dialog when there is nothing to stop, and without a second error.
    Stop()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
}

TEST_F(UntilStopTest, OpenFailureIsShownAndStopStillCloses)
{
    log->failing = { "open" };
    dialog.FormActivate();
    EXPECT_EQ(messages.ErrorsShown(), std::vector<std::string> { "The device refused to open." });
    // A device that would not open is not stopped, saved or closed, neither now nor after STOP, as
    // the same log at the end shows.
    EXPECT_EQ(log->calls, TCalls { "open " + target });
    EXPECT_FALSE(Timer1()->isActive());
    EXPECT_EQ(ReadFile(target), HeaderBytes(1));
    Stop()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_EQ(log->calls, TCalls { "open " + target });
}

TEST_F(UntilStopTest, RecordFailureIsShownAndTheDeviceClosed)
{
    log->failing = { "record" };
    dialog.FormActivate();
    EXPECT_EQ(messages.ErrorsShown(), std::vector<std::string> { "The device refused to record." });
    EXPECT_FALSE(Timer1()->isActive());
    // Checked without pressing STOP: the failure alone makes the dialog give up the device.
    EXPECT_FALSE(dialog.HasDevice());
}

TEST_F(UntilStopTest, FailuresOfStopSaveAndCloseAreNotReported)
{
    // All three fail, yet the log is that of a full recording: a failed stop does not keep the
    // save and the close from being tried.
    log->failing = { "stop", "save", "close" };
    dialog.FormActivate();
    Stop()->click();
    EXPECT_TRUE(messages.ErrorsShown().empty());
    EXPECT_EQ(log->calls, Finished());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Sound the device could not keep up with is told once the recording is saved; none, nothing.
TEST_F(UntilStopTest, LostSoundIsToldAfterTheSave)
{
    const struct {
        double lost;
        std::vector<std::string> told;
    } cases[] = {
        { 0, {} },
        { 0.01,
            { "Part of the recording was lost: 0.1 seconds of sound came faster than they "
              "could be kept." } },
        { 2.46,
            { "Part of the recording was lost: 2.5 seconds of sound came faster than they "
              "could be kept." } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lost);
        messages.shown.clear();
        log->calls.clear();
        // Set in the shared log, because the device that will report it is only made during the
        // activation below.
        log->lostSeconds = c.lost;
        dialog.FormActivate();
        Stop()->click();
        EXPECT_EQ(log->calls, Finished());
        EXPECT_EQ(messages.MessagesShown(), c.told);
        EXPECT_TRUE(messages.ErrorsShown().empty());
    }
}

// Shown modally: recording starts after the showing and only STOP ends it; Escape and the
// close box change nothing, and a dialog hidden by the program still leaves no device behind.
TEST_F(UntilStopTest, ShownModallyRecordsUntilStop)
{
    Exec(dialog, [this] {
        EXPECT_TRUE(dialog.HasDevice());
        Stop()->click();
    });
    EXPECT_EQ(log->calls, Finished());
    // Only the start of the label is compared, as the number of real ticks in 300 ms can vary. The
    // capital F shows that at least one tick came, since activation writes "Recording for:".
    EXPECT_TRUE(Label2()->text().startsWith("Recording For:")) << Label2()->text().toStdString();
    EXPECT_TRUE(dialog.isHidden());
}

TEST_F(UntilStopTest, EscapeAndTheCloseBoxAreRefused)
{
    const std::vector<std::function<void(TRecUntilPressForm &)>> refused {
        [](TRecUntilPressForm &d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](TRecUntilPressForm &d) {
            // A key press goes to the control with the focus, and one the button does not use is
            // passed on to the dialog, so Escape is tried by this route too.
            QTest::keyClick(d.findChild<QPushButton *>("Button1"), Qt::Key_Escape);
        },
        [](TRecUntilPressForm &d) { d.close(); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        log->calls.clear();
        bool stillRecording = false;
        Exec(dialog, [&] {
            refused[i](dialog);
            // Runs the event loop for longer than one 100 ms tick, so that a close that was merely
            // delayed would show before the state is read.
            QTest::qWait(150);
            stillRecording = dialog.isVisible() && dialog.HasDevice() && Timer1()->isActive()
                && log->calls == Recorded();
            Stop()->click();
        });
        EXPECT_TRUE(stillRecording);
        EXPECT_EQ(log->calls, Finished());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(UntilStopTest, HiddenByTheProgramNeverLeavesTheDeviceRecording)
{
    // Hiding a modal dialog ends its exec(), so this returns without STOP; the recording must
    // still have been stopped, saved and closed.
    Exec(dialog, [&] { dialog.hide(); });
    EXPECT_EQ(log->calls, Finished());
    EXPECT_FALSE(dialog.HasDevice());
    EXPECT_FALSE(Timer1()->isActive());
}

// For a set time.
class TimedTest : public RecordDialogTest {
protected:
    // These take the dialog as an argument because each test builds its own, after setting the
    // options it needs.
    QProgressBar *Bar(TRecordForSecForm &d) { return d.findChild<QProgressBar *>("ProgressBar1"); }
    QTimer *TimerS1(TRecordForSecForm &d) { return d.findChild<QTimer *>("TimerS1"); }
    static bool Busy()
    {
        // overrideCursor() is null when no override is set, so it is tested before its shape is
        // read.
        return QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
};

TEST_F(TimedTest, ActivationShowsTheBusyPointerAndStartsRecording)
{
    TRecordForSecForm dialog { messages, options };
    dialog.RecordInto(target);
    EXPECT_EQ(dialog.windowTitle(), "Recording...");
    dialog.FormActivate();
    EXPECT_TRUE(Busy());
    EXPECT_EQ(Bar(dialog)->minimum(), 0);
    // Ten ticks to the second, for the one second set in the fixture.
    EXPECT_EQ(Bar(dialog)->maximum(), 10);
    EXPECT_EQ(Bar(dialog)->value(), 0);
    EXPECT_EQ(dialog.RecordTicks(), 0);
    EXPECT_EQ(ReadFile(target), HeaderBytes(1));
    EXPECT_EQ(log->calls, Recorded());
    EXPECT_TRUE(TimerS1(dialog)->isActive());
    EXPECT_EQ(TimerS1(dialog)->interval(), 100);
}

// Values outside 1..60 (a hand-edited options file) are taken as the nearest in range.
TEST_F(TimedTest, StopsAtTheLastTick)
{
    const struct {
        // The seconds are first brought into 1..60, then multiplied by 10: 7 gives 70, 0 and -5
        // count as 1 and give 10, 61 and 100000 count as 60 and give 600.
        int seconds, ticks;
    } cases[] = { { 1, 10 }, { 60, 600 }, { 7, 70 }, { 0, 10 }, { -5, 10 }, { 61, 600 },
        { 100000, 600 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        options.RecordSeconds = c.seconds;
        log->calls.clear();
        TRecordForSecForm dialog { messages, options };
        dialog.RecordInto(target);
        dialog.FormActivate();
        EXPECT_EQ(Bar(dialog)->maximum(), c.ticks);
        // Starts at 1 and so makes one tick fewer than the total; the recording must still be
        // running then, and the single tick below must end it.
        for (int i = 1; i < c.ticks; ++i)
            dialog.TimerS1Timer();
        EXPECT_EQ(log->calls, Recorded());
        EXPECT_EQ(Bar(dialog)->value(), c.ticks - 1);
        EXPECT_TRUE(dialog.HasDevice());
        dialog.TimerS1Timer();
        EXPECT_EQ(dialog.RecordTicks(), c.ticks);
        EXPECT_EQ(Bar(dialog)->value(), c.ticks);
        EXPECT_EQ(log->calls, Finished());
        EXPECT_FALSE(TimerS1(dialog)->isActive());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(Busy());
    }
}

TEST_F(TimedTest, SecondRecordingStartsFromZero)
{
    TRecordForSecForm dialog { messages, options };
    dialog.RecordInto(target);
    dialog.FormActivate();
    for (int i = 0; i < 10; ++i)
        dialog.TimerS1Timer();
    log->calls.clear();
    dialog.FormActivate();
    EXPECT_EQ(dialog.RecordTicks(), 0);
    EXPECT_EQ(Bar(dialog)->value(), 0);
    EXPECT_EQ(log->calls, Recorded());
    dialog.TimerS1Timer();
    EXPECT_EQ(dialog.RecordTicks(), 1);
}

// The timed dialog has no control of its own: after an error it closes at once.
TEST_F(TimedTest, ErrorsAreShownAndTheDialogClosesAtOnce)
{
    for (const std::string failure : { "header", "open", "record" }) {
        SCOPED_TRACE(failure);
        log->calls.clear();
        log->failing.clear();
        // The header fails because of the folder, the other two because the device refuses.
        const std::string into
            = failure == "header" ? JoinPath(JoinPath(dict.AppDir, "Missing"), "1.wav") : target;
        if (failure != "header")
            log->failing = { failure };
        // The error box is not shown under the busy pointer.
        struct TWatching : TScriptedMessages {
            // Starts as true so that the check below also fails if no error was ever shown.
            bool busyAtError = true;
            void ShowError(const std::string &text) override
            {
                busyAtError = Busy();
                TScriptedMessages::ShowError(text);
            }
        } watching;
        TRecordForSecForm dialog { watching, options };
        dialog.RecordInto(into);
        QElapsedTimer clock;
        clock.start();
        Exec(dialog, {});
        // Well under Exec's limit of 8 seconds, so the dialog must have closed by itself. The
        // accepted result says the same, since the limit rejects.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(watching.ErrorsShown().size(), 1u);
        EXPECT_FALSE(watching.busyAtError);
        EXPECT_FALSE(dialog.HasDevice());
        EXPECT_FALSE(TimerS1(dialog)->isActive());
        EXPECT_FALSE(Busy());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        if (failure == "header") {
            EXPECT_TRUE(log->calls.empty());
        }
    }
}

TEST_F(TimedTest, ShownModallyRecordsForItsTimeAndRestoresThePointer)
{
    TRecordForSecForm dialog { messages, options };
    dialog.RecordInto(target);
    bool busyWhileShown = false;
    // The recording takes 10 ticks of 100 ms, so 300 ms falls inside it.
    QTimer::singleShot(300, [&] { busyWhileShown = Busy(); });
    Exec(dialog, {});
    EXPECT_TRUE(busyWhileShown);
    EXPECT_EQ(dialog.RecordTicks(), 10);
    EXPECT_EQ(log->calls, Finished());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(dialog.isHidden());
}

// The time alone ends a timed recording: Escape and the close box do not cut it short.
TEST_F(TimedTest, EscapeAndTheCloseBoxAreRefused)
{
    TRecordForSecForm dialog { messages, options };
    dialog.RecordInto(target);
    const std::vector<std::function<void()>> refused {
        [&] { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [&] { dialog.close(); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        log->calls.clear();
        // The refused action comes after 300 ms of a one second recording; reaching all 10 ticks
        // shows that it shortened nothing.
        Exec(dialog, refused[i]);
        EXPECT_EQ(dialog.RecordTicks(), 10);
        EXPECT_EQ(log->calls, Finished());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(Busy());
    }
}

// Both dialogs over the real device and the test run's sound server.
TEST_F(RecordDialogTest, RealDeviceRecordsThroughBothDialogs)
{
    if (!sound::PulseAvailable())
        GTEST_SKIP() << "no PulseAudio server (PULSE_SERVER is not set)";
    // Takes out the logging factory that SetUp installed, which leaves the real device.
    SetWaveDeviceFactory({});
    for (int quality = 1; quality <= 3; ++quality) {
        SCOPED_TRACE(quality);
        options.WaveQuality = quality;
        TRecordForSecForm timed { messages, options };
        timed.RecordInto(target);
        Exec(timed, {});
        EXPECT_TRUE(messages.ErrorsShown().empty());
        std::optional<TWaveFormat> format = ReadWaveFormat(target);
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->sampleRate, quality == 1 ? 11025 : quality == 2 ? 22050 : 44100);
        // A third of a second is asked for out of about one, for instance 3675 frames at 11025 Hz,
        // which leaves room for a slow start of the sound server.
        EXPECT_GT(sound::ReadSound(target).Frames(), format->sampleRate / 3);

        TRecUntilPressForm untilStop { messages, options };
        untilStop.RecordInto(target);
        // Waits 1000 ms instead of the usual 300 before STOP, or there would be too little sound
        // for the check on the length.
        Exec(
            untilStop, [&] { untilStop.findChild<QPushButton *>("Button1")->click(); }, 1000);
        EXPECT_TRUE(messages.ErrorsShown().empty());
        EXPECT_EQ(ReadWaveFormat(target), format);
        EXPECT_GT(sound::ReadSound(target).Frames(), format->sampleRate / 3);
    }
}

// A timed recording at CD quality lasts about its time and holds the sound up to its end (a
// tone that plays throughout, at a frequency no other sound test uses).
TEST_F(RecordDialogTest, RealTimedRecordingHoldsTheSoundToItsEnd)
{
    if (!sound::PulseAvailable())
        GTEST_SKIP() << "no PulseAudio server (PULSE_SERVER is not set)";
    SetWaveDeviceFactory({});
    options.WaveQuality = 3;
    options.RecordSeconds = 3;
    const double frequency = 660;
    const std::string tone = base / "tone.wav";
    // Seven seconds for a recording of three: the tone has to start before the recording and still
    // be playing when it ends.
    ASSERT_TRUE(sound::WriteTone(tone, options.RecordSeconds + 4, frequency));
    QProcess player;
    player.start("paplay", { QString::fromStdString(tone) });
    ASSERT_TRUE(player.waitForStarted(3000));
    // Gives the player time to be heard before the recording starts.
    QTest::qWait(300);
    TRecordForSecForm timed { messages, options };
    timed.RecordInto(target);
    // The limit is raised to 11 seconds to leave room for the longer recording; the 0 has no
    // effect, as there is no action to run.
    Exec(timed, {}, 0, (options.RecordSeconds + 8) * 1000);
    player.kill();
    // The process should be gone before its QProcess is destroyed at the end of the test.
    player.waitForFinished(3000);

    EXPECT_TRUE(messages.ErrorsShown().empty());
    const std::optional<TWaveFormat> format = ReadWaveFormat(target);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->sampleRate, 44100);
    EXPECT_EQ(format->bitsPerSample, 16);
    sound::TSound s = sound::ReadSound(target);
    ASSERT_TRUE(s.ok);
    const double seconds = double(s.Frames()) / s.info.samplerate;
    EXPECT_GT(seconds, options.RecordSeconds - 0.5);
    EXPECT_LT(seconds, options.RecordSeconds + 0.6);
    EXPECT_GT(s.ToneAmplitude(frequency), 0.2);
    // The last half second.
    const std::size_t keep = std::size_t(s.info.samplerate / 2) * std::size_t(s.info.channels);
    // Stepping back `keep` values from the end is valid only if there are that many.
    ASSERT_GT(s.samples.size(), keep);
    // Leaves just the end of the recording, so that a file that falls silent early fails here even
    // though its tone was strong enough over the whole length.
    s.samples.erase(s.samples.begin(), s.samples.end() - std::ptrdiff_t(keep));
    EXPECT_GT(s.ToneAmplitude(frequency), 0.2);
}

} // namespace
