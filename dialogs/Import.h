#pragma once
#include "exchange/WordLists.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The preview of File|Import...: the first rows of the list, how it is read (encoding,
// delimiter, header), which columns are the term and the meaning, and what duplicates do. An
// Anki package shows its note types and its decks, which the user may leave out.
class TImportDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TImportDialog(QWidget *parent = nullptr);

    // Shows what PreviewList found; the user may change it before pressing Import.
    void SetPreview(const TListPreview &preview);
    // The import as the user set it up.
    TImportRequest Request() const;

private:
    // Reads the first rows again after the encoding, delimiter or header changed.
    void Reread();
    void ShowRows(const TListPreview &preview);
    TImportRequest ReadChoices() const;

    TListPreview preview_;
    bool filling_ = false;
    QLabel *fileLabel_;
    QLabel *formatLabel_;
    QLabel *problemLabel_;
    QComboBox *encodingBox_;
    QComboBox *delimiterBox_;
    QCheckBox *headerCheck_;
    QComboBox *termBox_;
    QComboBox *meaningBox_;
    QRadioButton *skipRadio_;
    QRadioButton *updateRadio_;
    QTableWidget *table_;
    QLabel *noteTypesLabel_;
    QListWidget *deckList_;
    QPushButton *importButton_;
};
