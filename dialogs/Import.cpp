/*
 * Builds the import dialog and turns its controls into an import request. SetPreview stores a
 * preview and fills the controls from it; ReadChoices starts from the stored request and lays the
 * controls' current values over it, so settings without a control, such as the path, are carried
 * along. A change of encoding, delimiter or header runs Reread, which asks PreviewList for the
 * rows under the new choices and replaces the stored preview only on success. SetPreview has to
 * come before Request, which otherwise builds on a default preview.
 */
#include "dialogs/Import.h"
#include "dialogs/ControlRules.h"
#include <algorithm>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct TDelimiterChoice {
    char Delimiter;
    const char *Caption;
};
// A position in this table is also the item's index in the delimiter box: the constructor adds the
// captions in this order and ReadChoices looks the character up by the current index, so index 2
// gives ';'. Nothing else may add items to the box.
const TDelimiterChoice DelimiterChoices[]
    = { { ',', "Comma" }, { '\t', "Tab" }, { ';', "Semicolon" }, { '|', "Pipe" } };

QString Qs(const std::string &s) { return QString::fromStdString(s); }

// "CP1251" -> "Windows-1251 (Cyrillic)"; other encodings by their own names.
QString EncodingCaption(const std::string &encoding)
{
    static const struct {
        const char *name, *caption;
    } captions[] = { { "UTF-16LE", "UTF-16 little-endian" }, { "UTF-16BE", "UTF-16 big-endian" },
        { "CP874", "Windows-874 (Thai)" }, { "CP1250", "Windows-1250 (Central European)" },
        { "CP1251", "Windows-1251 (Cyrillic)" }, { "CP1252", "Windows-1252 (Western European)" },
        { "CP1253", "Windows-1253 (Greek)" }, { "CP1254", "Windows-1254 (Turkish)" },
        { "CP1255", "Windows-1255 (Hebrew)" }, { "CP1256", "Windows-1256 (Arabic)" },
        { "CP1257", "Windows-1257 (Baltic)" }, { "CP1258", "Windows-1258 (Vietnamese)" } };
    // Names are compared exactly, so "cp1251" in lower case finds no caption and is shown as it
    // stands.
    for (const auto &c : captions)
        if (encoding == c.name)
            return c.caption;
    return Qs(encoding);
}

} // namespace

TImportDialog::TImportDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("ImportDialog");
    setWindowTitle("Import Word List");
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("FileLabel");
    formatLabel_ = new QLabel(this);
    formatLabel_->setObjectName("FormatLabel");
    encodingBox_ = new QComboBox(this);
    encodingBox_->setObjectName("EncodingBox");
    // The caption is only for display. The encoding's plain name travels as item data, which
    // ReadChoices puts into the request and SetPreview searches with findData.
    for (const std::string &encoding : ImportEncodings())
        encodingBox_->addItem(EncodingCaption(encoding), Qs(encoding));
    delimiterBox_ = new QComboBox(this);
    delimiterBox_->setObjectName("DelimiterBox");
    for (const TDelimiterChoice &choice : DelimiterChoices)
        delimiterBox_->addItem(choice.Caption);
    headerCheck_ = new QCheckBox("The first row names the columns", this);
    headerCheck_->setObjectName("HeaderCheck");
    termBox_ = new QComboBox(this);
    termBox_->setObjectName("TermColumnBox");
    meaningBox_ = new QComboBox(this);
    meaningBox_->setObjectName("MeaningColumnBox");
    form->addRow("File:", fileLabel_);
    form->addRow("Format:", formatLabel_);
    form->addRow("Encoding:", encodingBox_);
    form->addRow("Delimiter:", delimiterBox_);
    form->addRow("", headerCheck_);
    form->addRow("Term column:", termBox_);
    form->addRow("Meaning column:", meaningBox_);
    layout->addLayout(form);

    auto *duplicates = new QGroupBox("A term the dictionary already holds", this);
    auto *dupLayout = new QHBoxLayout(duplicates);
    skipRadio_ = new QRadioButton("Skip it", duplicates);
    skipRadio_->setObjectName("SkipDuplicates");
    updateRadio_ = new QRadioButton("Update its meaning", duplicates);
    updateRadio_->setObjectName("UpdateDuplicates");
    // Both buttons have the group box as parent, which makes them exclude each other.
    skipRadio_->setChecked(true);
    dupLayout->addWidget(skipRadio_);
    dupLayout->addWidget(updateRadio_);
    layout->addWidget(duplicates);

    // An Anki package's note types and decks.
    noteTypesLabel_ = new QLabel(this);
    noteTypesLabel_->setObjectName("NoteTypesLabel");
    // Names out of a package go into this label; plain text keeps a name that contains tags from
    // being drawn as markup.
    noteTypesLabel_->setTextFormat(Qt::PlainText);
    noteTypesLabel_->setWordWrap(true);
    layout->addWidget(noteTypesLabel_);
    deckList_ = new QListWidget(this);
    deckList_->setObjectName("DeckList");
    deckList_->setAccessibleName("Decks to import");
    deckList_->setMaximumHeight(110);
    layout->addWidget(deckList_);

    table_ = new QTableWidget(this);
    table_->setObjectName("PreviewTable");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrow keys still walk the cells.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAccessibleName("Preview of the first rows");
    // The table's select-all corner, which a screen reader lists as a button of its own.
    if (auto *corner = table_->findChild<QAbstractButton *>())
        corner->setAccessibleName("Select all rows");
    layout->addWidget(table_, 1);
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName("ProblemLabel");
    problemLabel_->setWordWrap(true);
    layout->addWidget(problemLabel_);

    auto *buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton("Import", QDialogButtonBox::AcceptRole);
    importButton_->setObjectName("ImportButton");
    QPushButton *cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ShowLabelsAsPlainText(this);

    // SetPreview changes the same controls that are connected below, and their signals do not tell
    // the dialog's changes from the user's; the flag does.
    auto reread = [this]() {
        if (!filling_)
            Reread();
    };
    // Connected only after the boxes were filled: the first item added to an empty box changes its
    // index, which would run Reread before there is a preview.
    connect(encodingBox_, &QComboBox::currentIndexChanged, this, reread);
    connect(delimiterBox_, &QComboBox::currentIndexChanged, this, reread);
    connect(headerCheck_, &QCheckBox::toggled, this, reread);
    // Nothing to import without a deck.
    connect(deckList_, &QListWidget::itemChanged, this, [this]() {
        // Starts true for an empty list, so having no decks at all does not disable the button;
        // otherwise one checked deck is enough.
        bool any = deckList_->count() == 0;
        for (int i = 0; i < deckList_->count(); ++i)
            any = any || deckList_->item(i)->checkState() == Qt::Checked;
        importButton_->setEnabled(any);
    });
    resize(560, 480);
}

void TImportDialog::SetPreview(const TListPreview &preview)
{
    // Kept as the base for ReadChoices and as the state that Reread compares the header choice
    // with.
    preview_ = preview;
    const TImportRequest &r = preview.Request;
    // Stays set until the last control is filled. A reading started halfway would take some values
    // from the new preview and some from the old one.
    filling_ = true;
    fileLabel_->setText(QFileInfo(Qs(r.Path)).fileName());
    // A kvtml file or a package leaves no encoding or delimiter to choose, so both boxes are
    // disabled for them further down.
    const bool text = r.Format != TListFormat::Kvtml && r.Format != TListFormat::AnkiPackage;
    // Indexed by the package's generation, clamped to 0..3: 2 gives "Anki package
    // (collection.anki21)", 0 adds nothing, and 5 would take the last text instead of reading past
    // the array.
    static const char *const generations[]
        = { "", " (collection.anki2)", " (collection.anki21)", " (collection.anki21b, zstd)" };
    formatLabel_->setText(r.Format == TListFormat::Kvtml
            ? (preview.KvtmlVersion == 1 ? "kvtml 1 (KVocTrain)" : "kvtml 2 (KWordQuiz, Parley)")
            : r.Format == TListFormat::Anki ? "Anki notes in plain text"
            : r.Format == TListFormat::AnkiPackage
            ? QString("Anki package") + generations[std::clamp(preview.Anki.Generation, 0, 3)]
            : "Delimited text");
    const bool package = r.Format == TListFormat::AnkiPackage;
    QStringList types;
    for (const TAnkiNoteType &type : preview.Anki.NoteTypes) {
        QStringList fields;
        for (const std::string &f : type.Fields)
            fields << Qs(f);
        // A type "Basic" with the fields Front and Back and 12 notes reads "Basic (Front, Back):
        // 12 notes".
        types << Qs(type.Name) + " (" + fields.join(", ") + "): " + QString::number(type.Notes)
                + (type.Notes == 1 ? " note" : " notes") + (type.Cloze ? ", cloze, left out" : "");
    }
    noteTypesLabel_->setText(types.isEmpty() ? QString() : "Note types: " + types.join("; "));
    noteTypesLabel_->setVisible(package);
    deckList_->clear();
    for (const TAnkiDeck &deck : preview.Anki.Decks) {
        auto *item = new QListWidgetItem(Qs(deck.Name) + " (" + QString::number(deck.Notes)
                + (deck.Notes == 1 ? " note)" : " notes)"),
            deckList_);
        // The id goes with the item because the caption cannot be turned back into it; ReadChoices
        // collects the ids of the checked items from this role.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(deck.Id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An empty list in the request stands for every deck, so all start checked; otherwise only
        // the listed ones do.
        const bool chosen = r.Anki.Decks.empty()
            || std::find(r.Anki.Decks.begin(), r.Anki.Decks.end(), deck.Id) != r.Anki.Decks.end();
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    deckList_->setVisible(package);
    // Clearing the deck list raises no itemChanged, so a button that an earlier package left
    // disabled has to be enabled here.
    importButton_->setEnabled(true);
    // A package's notes have fields, not columns.
    if (auto *form = findChild<QFormLayout *>()) {
        // addRow created the row captions itself and no member holds them, so they are reached
        // through the layout by their field.
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(termBox_)))
            label->setText(package ? "Term field:" : "Term column:");
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(meaningBox_)))
            label->setText(package ? "Meaning field:" : "Meaning column:");
    }
    encodingBox_->setEnabled(text);
    delimiterBox_->setEnabled(text);
    headerCheck_->setEnabled(r.Format == TListFormat::Delimited);
    int encoding = encodingBox_->findData(Qs(r.Text.Encoding));
    // An encoding the box does not list is added to it, so that ReadChoices gives back the same
    // name.
    if (encoding < 0) {
        encodingBox_->addItem(EncodingCaption(r.Text.Encoding), Qs(r.Text.Encoding));
        encoding = encodingBox_->count() - 1;
    }
    encodingBox_->setCurrentIndex(encoding);
    // A delimiter missing from the table is shown as the first choice, Comma.
    int delimiter = 0;
    for (int i = 0; i < int(std::size(DelimiterChoices)); ++i)
        if (DelimiterChoices[i].Delimiter == r.Text.Delimiter)
            delimiter = i;
    delimiterBox_->setCurrentIndex(delimiter);
    headerCheck_->setChecked(r.Text.Header);
    // A checked button of an exclusive pair cannot be unchecked directly; the call that passes
    // true settles both.
    skipRadio_->setChecked(r.Duplicates == TDuplicateRule::Skip);
    updateRadio_->setChecked(r.Duplicates == TDuplicateRule::UpdateMeaning);
    ShowRows(preview);
    filling_ = false;
}

void TImportDialog::ShowRows(const TListPreview &preview)
{
    const std::vector<std::string> &headings = preview.Headings;
    table_->clear();
    table_->setColumnCount(int(headings.size()));
    table_->setRowCount(int(preview.Rows.size()));
    QStringList names;
    for (const std::string &h : headings)
        names << Qs(h);
    table_->setHorizontalHeaderLabels(names);
    // A row may be shorter or longer than the headings. With three headings, a row of five cells
    // loses its last two, and a row of two leaves the third column empty. The table takes
    // ownership of the items.
    for (int r = 0; r < int(preview.Rows.size()); ++r)
        for (int c = 0; c < int(preview.Rows[r].size()) && c < int(headings.size()); ++c)
            table_->setItem(r, c, new QTableWidgetItem(Qs(preview.Rows[r][c])));
    // Refilled in the order of the headings, so that a box index is the column number that
    // ReadChoices stores.
    termBox_->clear();
    meaningBox_->clear();
    termBox_->addItems(names);
    meaningBox_->addItems(names);
    const TColumns &columns = preview.Request.Columns;
    // A column past the last heading falls back to the first: with three headings, 3 becomes 0.
    // Without headings the boxes stay empty at index -1, which ReadChoices raises to 0.
    termBox_->setCurrentIndex(columns.Term < int(names.size()) ? columns.Term : 0);
    meaningBox_->setCurrentIndex(columns.Meaning < int(names.size()) ? columns.Meaning : 0);
}

TImportRequest TImportDialog::ReadChoices() const
{
    TImportRequest r = preview_.Request;
    r.Text.Encoding = encodingBox_->currentData().toString().toStdString();
    // A byte order mark stays skipped only with the encoding it belongs to.
    if (r.Text.Encoding != preview_.Request.Text.Encoding)
        r.Text.BomBytes = 0;
    // A box without a selection has index -1; max keeps the lookup inside the table.
    r.Text.Delimiter = DelimiterChoices[std::max(0, delimiterBox_->currentIndex())].Delimiter;
    r.Text.Header = headerCheck_->isChecked();
    r.Columns.Term = std::max(0, termBox_->currentIndex());
    r.Columns.Meaning = std::max(0, meaningBox_->currentIndex());
    r.Duplicates = updateRadio_->isChecked() ? TDuplicateRule::UpdateMeaning : TDuplicateRule::Skip;
    if (r.Format == TListFormat::AnkiPackage) {
        // By number: the headings name each position in every note type.
        r.Anki.TermField = std::to_string(r.Columns.Term + 1);
        // Box indexes count from 0 and field numbers from 1, so index 2 becomes "3".
        r.Anki.MeaningField = std::to_string(r.Columns.Meaning + 1);
        r.Anki.Decks.clear();
        bool all = true;
        for (int i = 0; i < deckList_->count(); ++i) {
            if (deckList_->item(i)->checkState() == Qt::Checked)
                r.Anki.Decks.push_back(deckList_->item(i)->data(Qt::UserRole).toLongLong());
            else
                all = false;
        }
        // All decks checked is stored as an empty list, the form that SetPreview reads as every
        // deck. With two of three checked, the two ids stay in the list.
        if (all)
            r.Anki.Decks.clear();
    }
    return r;
}

TImportRequest TImportDialog::Request() const { return ReadChoices(); }

void TImportDialog::Reread()
{
    TImportRequest r = ReadChoices();
    try {
        // PreviewList and SuggestColumns run before any member changes, so an exception from
        // either leaves the stored preview and the table as they were.
        TListPreview again = PreviewList(r);
        // The header's names may point at other columns now.
        if (r.Text.Header != preview_.Request.Text.Header && !again.Rows.empty())
            again.Request.Columns
                = SuggestColumns(r.Text, r.Text.Header ? again.Headings : again.Rows[0]);
        problemLabel_->clear();
        preview_ = again;
        filling_ = true;
        // Only the table and the column boxes are refilled; the encoding, delimiter and header
        // controls already show what the user picked.
        ShowRows(again);
        filling_ = false;
    } catch (const std::exception &e) {
        // The message stays until a later reading succeeds and clears it.
        problemLabel_->setText(Qs(e.what()));
    }
}
