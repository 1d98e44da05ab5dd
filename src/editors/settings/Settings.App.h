#pragma once
// The program-wide options: the PlantUML server, the requirement code
// formats, the document words and the model-service providers.
#include "assistant/AI.Providers.h"
#include "editors/settings/Settings.App.Core.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFSettingsApp : public QDialog {
    Q_OBJECT
public:
    explicit TFSettingsApp(QWidget* parent = nullptr);
    // Fills the dialog from the application settings and the provider settings.
    void Iniciar();

    QLineEdit *edPlantUMLUrl, *edFormatFR, *edFormatNFR, *edSymbolFigure, *edSymbolTables, *edSymPages,
        *edPageSeparation;
    QComboBox *cbAiProvider, *cbAiModel;
    QLineEdit *edAiKey, *edAiUrl;
    QLabel* labAiUrl;
    QCheckBox *ckAiDefault, *ckAiOptimiza;
    QPushButton* butAiModelos;

    // Asks the shown provider for its models (the "Modelos..." button).
    void ListModels();

public:
    void accept() override;
    void reject() override;

private:
    void showProvider(TAIProvider p);
    void takeProvider();
    TAIProvider m_provActual = aiAnthropic;
    bool m_cambioAI = false;
    AppSettings::TSnapshot m_snapshot;
};
