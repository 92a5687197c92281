#pragma once
// A main window on a temporary dictionary, for the entry and test suites: scripted messages,
// a fake wave device, picture files and a snapshot of the window's mode.
#include "core/DictFiles.h"
#include "app/Mainunit.h"
#include "app/Windows.h"
#include "core/Paths.h"
#include "media/PictureBox.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/ScriptedMessages.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "media/WaveDevice.h"
#include "media/WaveHeaderTemplate.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace harness {

// Writes a short, valid 8-bit mono WAV in place of the file, as a real device's Save would.
inline void WriteSmallWav(const std::string &path)
{
    const std::uint32_t rate = 11025, samples = 1102;
    auto u32 = [](std::ofstream &o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            o.put(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [](std::ofstream &o, std::uint16_t v) {
        o.put(char(v & 0xff));
        o.put(char(v >> 8));
    };
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write("RIFF", 4);
    u32(o, 36 + samples);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, rate);
    u32(o, rate);
    u16(o, 1);
    u16(o, 8);
    o.write("data", 4);
    u32(o, samples);
    for (std::uint32_t i = 0; i < samples; ++i)
        o.put(char(128 + ((i / 10) % 2 ? 20 : -20)));
}

class TFakeWaveDevice : public TWaveDevice {
public:
    void Open(const std::string &) override { }
    void Record() override { }
    void Stop() override { }
    void Save(const std::string &file) override { WriteSmallWav(file); }
    void Close() override { }
};

// Drives the modal dialog that the next call opens: clicks its STOP button (until-STOP
// recording) if asked, and closes it after `limitMs` in any case, so that nothing can hang.
// The timers live as long as the driver, so they never reach a later dialog.
class TModalDriver {
public:
    explicit TModalDriver(bool clickStop, int limitMs = 8000)
    {
        if (clickStop) {
            stop_.setSingleShot(true);
            QObject::connect(&stop_, &QTimer::timeout, [] {
                if (QWidget *w = QApplication::activeModalWidget())
                    if (auto *button = w->findChild<QPushButton *>("Button1"))
                        button->click();
            });
            stop_.start(200);
        }
        limit_.setSingleShot(true);
        QObject::connect(&limit_, &QTimer::timeout, [] {
            // The recording dialogs refuse to be closed; rejecting still ends them.
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
            else if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        limit_.start(limitMs);
    }

private:
    QTimer stop_, limit_;
};

inline void WriteBmp(const std::string &path, QRgb colour, int w = 8, int h = 6)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
}

inline std::string Utf8(const TShortString &s, TTextEncoding encoding)
{
    return FromCodePage(s.View(), encoding);
}

// Visibility and enabled state of every control and menu item: what a mode is made of.
using TModeSnapshot = std::map<std::string, std::pair<bool, bool>>;
inline TModeSnapshot Snapshot(TMainThing &w)
{
    TModeSnapshot s;
    for (QWidget *c :
        w.centralWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->objectName().isEmpty())
            s[c->objectName().toStdString()] = { c->isHidden(), c->isEnabled() };
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->objectName().isEmpty())
            s["menu:" + a->objectName().toStdString()] = { false, a->isEnabled() };
    return s;
}

// A main window over the open dictionary "Test" in a fresh base directory.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base.OpenDict("Test");
        SetCodePage(1252);
        TOptionValues &options = session.Options;
        options.NumberOfGuesses = 1;
        options.NumberOfTerms = -1;
        options.DictationOrder = OrderNumber(TDictationOrder::ListOrder);
        options.GiveGrade = true;
        options.UseWave = true;
        options.WaveDeviceOK = true;
        options.RecordSeconds = 1;
        options.WaveQuality = 1;
        SetWaveDeviceFactory([] { return std::make_unique<TFakeWaveDevice>(); });
        // The windows as the program makes them, the shared dialogs with them, on the test's
        // messages.
        session.Messages = &messages;
        CreateWindows(session);
        w = MainThing;
        idle = Snapshot(*w);
    }
    void TearDown() override
    {
        w = nullptr;
        DestroyWindows();
        SetWaveDeviceFactory({});
        ResetCodePage();
    }

    std::string Folder() const { return dict.Folder(); }
    // The term of the first entry with this meaning (UTF-8), "?" when there is none.
    std::string TermOf(const std::string &meaning) const
    {
        for (int i = 1; i <= dict.TermList.CountTerms(); ++i) {
            TTermEntry e;
            dict.TermList.GetTermAt(i, e);
            if (Utf8(e.Meaning, dict.Properties.Encoding) == meaning)
                return Utf8(e.Term, dict.Properties.Encoding);
        }
        return "?";
    }
    std::string InFolder(const std::string &name) const { return JoinPath(Folder(), name); }
    std::string Panel0() const { return w->StatusPanel0()->text().toStdString(); }
    std::string Panel1() const { return w->StatusPanel1()->text().toStdString(); }
    // Controls and menu items by their object names.
    template <typename T> T *Find(const char *name) const { return FindControl<T>(w, name); }
    QPushButton *Btn(const char *name) const { return Find<QPushButton>(name); }
    QLineEdit *Edit(const char *name) const { return Find<QLineEdit>(name); }
    QWidget *Widget(const char *name) const { return Find<QWidget>(name); }
    QAction *Act(const char *name) const { return Find<QAction>(name); }
    TPictureBox *Image() const { return Find<TPictureBox>("Image1"); }
    // The control the window would give the keyboard to (it need not be shown).
    QWidget *Focused() const { return w->focusWidget(); }

    TTempBase base;
    TScriptedMessages messages;
    // A new one for every test, on the base directory.
    TSession &session = base.session;
    TDictionary &dict = session.Dictionary;
    TMainThing *w = nullptr;
    TModeSnapshot idle;
};

} // namespace harness
