/*
 * Lets the user check and adjust how a word list is read before it is imported. The stored
 * preview_ is the common ground: SetPreview sets it and fills the controls, ReadChoices copies its
 * request and overwrites what the controls decide, and Reread replaces it with a new reading
 * whenever the encoding, delimiter or header changes. Changes that the form makes to its own
 * controls are marked by filling_ and start no reading. Call SetPreview before showing the form;
 * after it is accepted, Request gives the final choices.
 */
#include "dialogs/ImportUnit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct TDelimiterChoice {
    char Delimiter;
    const char *Caption;
};
// The delimiter box gets its items from this table in the same order, and its current index
// selects the character again in ReadChoices: index 1 is the tab. The two must stay in step.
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
    // A linear search with exact comparison; a name without an entry, such as "UTF-8", falls
    // through and is its own caption.
    for (const auto &c : captions)
        if (encoding == c.name)
            return c.caption;
    return Qs(encoding);
}

} // namespace

TImportForm::TImportForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("ImportForm");
    setWindowTitle("Import Word List");
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("FileLabel");
    formatLabel_ = new QLabel(this);
    formatLabel_->setObjectName("FormatLabel");
    encodingBox_ = new QComboBox(this);
    encodingBox_->setObjectName("EncodingBox");
    // Each item carries the encoding's name as data beside the readable caption, so the request
    // never has to be worked out from the caption.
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
    // Gives the pair a defined state before the first SetPreview; ReadChoices looks at the update
    // button alone.
    skipRadio_->setChecked(true);
    dupLayout->addWidget(skipRadio_);
    dupLayout->addWidget(updateRadio_);
    layout->addWidget(duplicates);

    table_ = new QTableWidget(this);
    table_->setObjectName("PreviewTable");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrow keys still walk the cells.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName("ProblemLabel");
    problemLabel_->setWordWrap(true);
    layout->addWidget(problemLabel_);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton("Import", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ImportButton");
    QPushButton *cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Shared by the three controls that alter how the file is parsed. The column boxes and the
    // duplicate buttons are not connected, since they leave the preview rows as they are.
    auto reread = [this]() {
        if (!filling_)
            Reread();
    };
    // These connections follow the filling of the boxes, because adding a first item already emits
    // currentIndexChanged.
    connect(encodingBox_, &QComboBox::currentIndexChanged, this, reread);
    connect(delimiterBox_, &QComboBox::currentIndexChanged, this, reread);
    connect(headerCheck_, &QCheckBox::toggled, this, reread);
    resize(560, 480);
}

void TImportForm::SetPreview(const TListPreview &preview)
{
    preview_ = preview;
    const TImportRequest &r = preview.Request;
    // The setters below emit the signals connected to reread. Without the flag, the first changed
    // box would start a reading while the others still hold old values.
    filling_ = true;
    fileLabel_->setText(QFileInfo(Qs(r.Path)).fileName());
    // Of the formats told apart here, kvtml alone has no encoding and delimiter to set; the header
    // choice is narrower still and belongs to delimited text.
    const bool text = r.Format != TListFormat::Kvtml;
    formatLabel_->setText(r.Format == TListFormat::Kvtml
            ? (preview.KvtmlVersion == 1 ? "kvtml 1 (KVocTrain)" : "kvtml 2 (KWordQuiz, Parley)")
            : r.Format == TListFormat::Anki ? "Anki notes in plain text"
                                            : "Delimited text");
    encodingBox_->setEnabled(text);
    delimiterBox_->setEnabled(text);
    headerCheck_->setEnabled(r.Format == TListFormat::Delimited);
    int encoding = encodingBox_->findData(Qs(r.Text.Encoding));
    // findData gives -1 for an unlisted encoding. It is then appended and selected, so the box can
    // show it and hand it back unchanged.
    if (encoding < 0) {
        encodingBox_->addItem(EncodingCaption(r.Text.Encoding), Qs(r.Text.Encoding));
        encoding = encodingBox_->count() - 1;
    }
    encodingBox_->setCurrentIndex(encoding);
    // Index 0, Comma, remains when no table entry matches; ';' would end the loop with 2.
    int delimiter = 0;
    for (int i = 0; i < int(std::size(DelimiterChoices)); ++i)
        if (DelimiterChoices[i].Delimiter == r.Text.Delimiter)
            delimiter = i;
    delimiterBox_->setCurrentIndex(delimiter);
    headerCheck_->setChecked(r.Text.Header);
    // Passing false to the checked button of an exclusive pair has no effect, so the call with
    // true decides which one is on.
    skipRadio_->setChecked(r.Duplicates == TDuplicateRule::Skip);
    updateRadio_->setChecked(r.Duplicates == TDuplicateRule::UpdateMeaning);
    ShowRows(preview);
    filling_ = false;
}

void TImportForm::ShowRows(const TListPreview &preview)
{
    const std::vector<std::string> &headings = preview.Headings;
    // Removes the old cells and headings; the counts set next then fit the table to the new
    // preview.
    table_->clear();
    table_->setColumnCount(int(headings.size()));
    table_->setRowCount(int(preview.Rows.size()));
    QStringList names;
    for (const std::string &h : headings)
        names << Qs(h);
    table_->setHorizontalHeaderLabels(names);
    // The second bound drops cells beyond the headings, and the first leaves missing cells empty,
    // so rows of uneven length are shown without an index running out of range.
    for (int r = 0; r < int(preview.Rows.size()); ++r)
        for (int c = 0; c < int(preview.Rows[r].size()) && c < int(headings.size()); ++c)
            table_->setItem(r, c, new QTableWidgetItem(Qs(preview.Rows[r][c])));
    // The names are added in column order, which makes the index in either box the column number.
    termBox_->clear();
    meaningBox_->clear();
    termBox_->addItems(names);
    meaningBox_->addItems(names);
    const TColumns &columns = preview.Request.Columns;
    // After a reading with fewer columns the old number may not exist any more: column 4 of a list
    // that now has two headings becomes column 0.
    termBox_->setCurrentIndex(columns.Term < int(names.size()) ? columns.Term : 0);
    meaningBox_->setCurrentIndex(columns.Meaning < int(names.size()) ? columns.Meaning : 0);
}

TImportRequest TImportForm::ReadChoices() const
{
    // Starting from the stored request keeps what no control shows, such as the path and the
    // format.
    TImportRequest r = preview_.Request;
    r.Text.Encoding = encodingBox_->currentData().toString().toStdString();
    // A byte order mark stays skipped only with the encoding it belongs to.
    if (r.Text.Encoding != preview_.Request.Text.Encoding)
        r.Text.BomBytes = 0;
    r.Text.Delimiter = DelimiterChoices[std::max(0, delimiterBox_->currentIndex())].Delimiter;
    r.Text.Header = headerCheck_->isChecked();
    // An empty box reports -1, which becomes column 0, so the request holds no negative column.
    r.Columns.Term = std::max(0, termBox_->currentIndex());
    r.Columns.Meaning = std::max(0, meaningBox_->currentIndex());
    r.Duplicates = updateRadio_->isChecked() ? TDuplicateRule::UpdateMeaning : TDuplicateRule::Skip;
    return r;
}

TImportRequest TImportForm::Request() const { return ReadChoices(); }

// Reads the list again under the current choices. The new preview is stored only when the reading
// has succeeded; on an exception the old rows stay in view and the reason appears below them.
void TImportForm::Reread()
{
    TImportRequest r = ReadChoices();
    try {
        TListPreview again = PreviewList(r);
        // The header's names may point at other columns now.
        if (r.Text.Header != preview_.Request.Text.Header && !again.Rows.empty())
            again.Request.Columns
                = SuggestColumns(r.Text, r.Text.Header ? again.Headings : again.Rows[0]);
        problemLabel_->clear();
        preview_ = again;
        filling_ = true;
        ShowRows(again);
        filling_ = false;
    } catch (const std::exception &e) {
        // Shown in the form itself, so the user can pick another encoding or delimiter at once;
        // the next successful reading clears it.
        problemLabel_->setText(Qs(e.what()));
    }
}
