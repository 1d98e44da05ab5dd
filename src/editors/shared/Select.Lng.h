#pragma once
// The language picker of the status bar: the language files of the language folder.
#include <QDialog>
#include <QStringList>

class QComboBox;
class SqlDatabase;

class TFSelectLng : public QDialog {
    Q_OBJECT
public:
    // Lists the files of the program's language folder (Iniciar with the
    // data module's folder, file in use and database).
    explicit TFSelectLng(QWidget* parent = nullptr);
    // Lists the language files of folder; currentFile is the one in use.
    // Files that are not language files are left out.
    void Iniciar(const QString& folder, const QString& currentFile, SqlDatabase* db);
    QComboBox* cbLng;
    QStringList ln; // file names, in the order of the list
    int sel = -1;   // the file in use, -1 when not listed
    // The result of the accept button: 1 (another language stored) or 5 (no change).
    void accept() override;

private:
    SqlDatabase* m_db = nullptr;
};
