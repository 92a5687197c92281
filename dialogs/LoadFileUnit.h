#pragma once
#include "core/Messages.h"
#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TDictionary;

namespace Ui {
class TLoadFileForm;
}

// The choose-dictionary dialog of Load: lists the folders below AppDir that hold a record file
// and gives the one chosen (nothing after Cancel).
class TLoadFileForm final : public QDialog {
    Q_OBJECT
public:
    // Lists the dictionaries below the base folder of `dictionary`, which outlives the dialog.
    TLoadFileForm(IMessages &messages, const TDictionary &dictionary, QWidget *parent = nullptr);
    ~TLoadFileForm() override;

    // Shows the dialog; the name of the dictionary chosen, if any.
    std::optional<std::string> ChooseDictionary();
    const std::optional<std::string> &Chosen() const { return chosen_; }

public slots:
    void FormActivate();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    IMessages &messages_;
    const TDictionary &dictionary_;
    std::unique_ptr<Ui::TLoadFileForm> ui;
    // The folder names as the file system spells them, row by row.
    std::vector<std::string> names_;
    std::optional<std::string> chosen_;
};

extern TLoadFileForm *LoadFileForm;
