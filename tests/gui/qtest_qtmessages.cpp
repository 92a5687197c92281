// The real Qt message boxes and file dialog, answered the way a user would.
#include "tests/support/DialogDriver.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "media/QtMessages.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test. A test arms its answer before it calls `messages`,
// because that call returns only once the dialog has been closed.
class TestQtMessages : public QObject {
    Q_OBJECT

    TQtMessages messages;

    // What a box showed, copied while it was open, so that a test can compare it after the box is
    // gone.
    struct TSeen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        Qt::TextFormat format = Qt::AutoText;
    };

    // Notes what the next box shows and presses `press` (or closes it with Escape).
    std::shared_ptr<TSeen> Answer(QMessageBox::StandardButton press)
    {
        // Shared between the test and the callback, which runs after this function has returned.
        auto seen = std::make_shared<TSeen>();
        AnswerNextDialog<QMessageBox>([seen, press](QMessageBox *box) {
            seen->icon = box->icon();
            seen->title = box->windowTitle();
            seen->text = box->text();
            for (QAbstractButton *b : box->buttons())
                seen->buttons << box->standardButton(b);
            seen->defaultButton = box->standardButton(box->defaultButton());
            seen->format = box->textFormat();
            // NoButton stands for Escape. Any other value must be a button the box has, as
            // button() gives null for one it lacks.
            if (press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(press)->click();
        });
        return seen;
    }

private slots:
    // Runs before the first test. The boxes take their title from the application name, which
    // would otherwise default to the name of the executable.
    void initTestCase() { QApplication::setApplicationName("Vocabrix"); }

    void messageIsAPlainNotice()
    {
        auto seen = Answer(QMessageBox::Ok);
        messages.ShowMessage("Loading Default!!!");
        QCOMPARE(seen->title, QString("Vocabrix"));
        QCOMPARE(seen->text, QString("Loading Default!!!"));
        // NoIcon is also the starting value in TSeen, so it is the title, text and buttons that
        // show a box was really seen.
        QCOMPARE(seen->icon, QMessageBox::NoIcon);
        QCOMPARE(seen->buttons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
    }

    void errorShowsTheStopIconAndTheTextAsGiven()
    {
        auto seen = Answer(QMessageBox::Ok);
        messages.ShowError("Cannot write \"/x/DicT.Dat\": No space left on device.");
        QCOMPARE(seen->title, QString("Vocabrix"));
        QCOMPARE(seen->text, QString("Cannot write \"/x/DicT.Dat\": No space left on device."));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
    }

    // A handler's error reaches the user as the real error box, and the program goes on.
    void guardedHandlerErrorShowsTheErrorBox()
    {
        auto seen = Answer(QMessageBox::Ok);
        // Stays false if the exception gets past RunGuarded, since the assignment below is then
        // skipped.
        bool after = false;
        RunGuarded(messages,
            [] { throw TIOError("Cannot create the folder \"/x/Default\": File exists"); });
        after = true;
        QVERIFY(after);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        // The thrown text has no full stop at its end; the box adds one.
        QCOMPARE(seen->text, QString("Cannot create the folder \"/x/Default\": File exists."));
    }

    // Escape is passed as NoButton, the value Answer() takes for it. The column types must match
    // those fetched in the test.
    void confirmGoesOnOnlyForYes_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("result");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Escape") << int(QMessageBox::NoButton) << false;
    }
    void confirmGoesOnOnlyForYes()
    {
        QFETCH(int, press);
        QFETCH(bool, result);
        auto seen = Answer(QMessageBox::StandardButton(press));
        QCOMPARE(messages.Confirm("Really Quit?"), result);
        QCOMPARE(seen->text, QString("Really Quit?"));
        QCOMPARE(seen->icon, QMessageBox::Question);
        // Size and contents are checked apart, because the order of the buttons depends on the
        // platform's layout.
        QCOMPARE(seen->buttons.size(), 2);
        QVERIFY(seen->buttons.contains(QMessageBox::Yes));
        QVERIFY(seen->buttons.contains(QMessageBox::No));
        // With No as the default, a hasty Enter does not confirm.
        QCOMPARE(seen->defaultButton, QMessageBox::No);
    }

    // Texts carry names the user typed: never read as markup.
    void textsAreShownAsTheyAre()
    {
        const QString text = "Cannot open \"/x/<b>bold</b>/DicT.Dat\": No such file or directory.";
        auto seen = Answer(QMessageBox::Ok);
        messages.ShowError(text.toStdString());
        QCOMPARE(seen->text, text);
        // The text check alone would not do, because text() returns the string with its tags even
        // when the box renders them. AutoText would let Qt take this one for rich text.
        QCOMPARE(seen->format, Qt::PlainText);
        // An answer serves one box, so each call needs a new one.
        seen = Answer(QMessageBox::Ok);
        messages.ShowMessage("<i>x</i>");
        QCOMPARE(seen->format, Qt::PlainText);
        seen = Answer(QMessageBox::No);
        messages.Confirm("<i>x</i>");
        QCOMPARE(seen->format, Qt::PlainText);
    }

    // The input alternates names and patterns between bars. In Qt's form the patterns go in
    // brackets with spaces for semicolons, and two semicolons part the types.
    void filterIsConverted()
    {
        QCOMPARE(ToQtFilter("BMP Files|*.bmp"), QString("BMP Files (*.bmp)"));
        QCOMPARE(ToQtFilter("Pictures|*.bmp;*.dib|All|*.*"),
            QString("Pictures (*.bmp *.dib);;All (*.*)"));
    }

    // The dialog lists pictures whatever the case of their extension, and returns the choice.
    void openFileMatchesAnyCase()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : { "a.bmp", "B.BMP", "c.Bmp", "d.txt" }) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Filled in by the callback and compared after OpenFile returns. Capturing these locals by
        // reference works because they outlive the dialog.
        QStringList listed;
        QStringList filters;
        QString defaultSuffix;
        AnswerNextDialog<QFileDialog>([&](QFileDialog *d) {
            filters = d->nameFilters();
            defaultSuffix = d->defaultSuffix();
            // The object names here and below are those of the widgets inside Qt's own file
            // dialog, so the test depends on that dialog being used rather than a native one.
            auto *view = d->findChild<QListView *>("listView");
            QVERIFY(view);
            // The folder is read in the background, so the rows appear some time after the dialog
            // does. Three of the four files match; "d.txt" must stay out.
            QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), 3, 5000);
            for (int i = 0; i < 3; ++i)
                listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
            // Typed as a user would: selectFile() leaves the name field alone once it has the
            // focus, which under load it may already have.
            const QString target = dir.filePath("B.BMP");
            auto *name = d->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText("B.BMP");
            // Waits until the typed name has become the selection before accepting.
            QTRY_COMPARE_WITH_TIMEOUT(d->selectedFiles().value(0), target, 5000);
            // QFileDialog makes accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 5000);
        });
        const auto chosen = messages.OpenFile("BMP Files|*.bmp", "bmp", dir.path().toStdString());
        QCOMPARE(filters, QStringList { "BMP Files (*.bmp)" });
        QCOMPARE(defaultSuffix, QString("bmp"));
        // The dialog's own order is not under test. This sort is case-sensitive, which puts
        // "B.BMP" before "a.bmp".
        listed.sort();
        QCOMPARE(listed, (QStringList { "B.BMP", "a.bmp", "c.Bmp" }));
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(*chosen), QDir(dir.path()).filePath("B.BMP"));
    }

    // A name typed without an extension gets the one of the file type the user picked.
    void saveFileTakesTheExtensionOfTheChosenType()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AnswerNextDialog<QFileDialog>([&](QFileDialog *d) {
            auto *types = d->findChild<QComboBox *>("fileTypeCombo");
            QVERIFY(types);
            QCOMPARE(types->count(), 3);
            // As the keyboard picks it: the third type, activated.
            types->setFocus();
            // Two steps down from the first type reach index 2, kvtml. Setting the index in code
            // would not emit the combo box's activated signal, as a key press does.
            QTest::keyClick(types, Qt::Key_Down);
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentIndex(), 2);
            auto *name = d->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText("words");
            QMetaObject::invokeMethod(d, "accept");
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 5000);
        });
        const auto chosen
            = messages.SaveFile("CSV Files|*.csv|Tab-separated Files|*.tsv|kvtml Files|*.kvtml",
                "csv", dir.path().toStdString());
        QVERIFY(chosen.has_value());
        // The default extension passed in is "csv", so "words.kvtml" shows that the chosen type
        // wins over it.
        QCOMPARE(QString::fromStdString(*chosen), QDir(dir.path()).filePath("words.kvtml"));
    }

    // Cancelling gives an empty optional, not an empty path.
    void openFileCancelledGivesNothing()
    {
        AnswerNextDialog<QFileDialog>([](QFileDialog *d) { d->reject(); });
        QVERIFY(!messages.OpenFile("BMP Files|*.bmp", "bmp", QDir::tempPath().toStdString())
                     .has_value());
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included below
// it.
QTEST_MAIN(TestQtMessages)
#include "qtest_qtmessages.moc"
