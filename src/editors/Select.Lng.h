#pragma once
// The language picker of the status bar: the language files of the language folder.
#include <QDialog>
#include <QStringList>

class QComboBox;

class TFSelectLng : public QDialog {
    Q_OBJECT
public:
    // Lists the files; throws JsonError when one of them is not valid JSON.
    explicit TFSelectLng(QWidget* parent = nullptr);
    QComboBox* cbLng;
    QStringList ln; // file names, in the order of the list
    int sel = -1;   // the file in use, -1 when not listed
    // The result of the accept button: 1 (another language stored) or 5 (no change).
    void accept() override;
};
