#pragma once
// The PlantUML figure dialog: the text of the figure, its picture fetched
// from the configured PlantUML server and its title. It stores nothing: on
// accept the caller reads the text, the title and the SVG bytes.
#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TPlantUmlMemo;

// Shows an SVG document scaled to fit, keeping its proportions.
class TSvgPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSvgPanel(QWidget* parent = nullptr);
    void SetSvg(const QByteArray& svg);
    const QByteArray& Svg() const { return m_svg; }
    QSize sizeHint() const override { return {360, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray m_svg;
};

enum TCurDraw { cdNone, cdGantt };

class TFSelectPlantUML : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectPlantUML(QWidget* parent = nullptr);
    ~TFSelectPlantUML() override;

    // aSvg: the stored picture ("" for a new figure); aServerUrl: the base
    // address of the PlantUML server (the "url" of the "plantuml" options).
    void Iniciar(const QByteArray& aSvg, const QString& aPlant, const QString& aTitle, const QString& aServerUrl);

    // The picture of the current text: sends the text to the server off the
    // user-interface thread; the answer becomes the preview. Nothing is sent
    // for an empty text or while an earlier request is still out.
    void syncData();
    bool RequestPending() const { return m_pending; }

    // Accept: 5 when neither the picture nor the title changed; refuses while
    // there is no drawing; asks for a title when it is empty; otherwise
    // closes with Accepted.
    void accept() override;
    void done(int result) override;
    // Guardar (the button, Ctrl+Enter and the "Sí" of the unsaved-changes
    // question): a text typed since the last drawing is drawn first and then
    // taken as accept takes it, so that what was typed is never dropped. A
    // failed drawing says why and keeps the dialog; a figure without text
    // says so.
    void Save();

    // What the caller reads on Accepted.
    QString PlantText() const;
    QString Title() const;
    // The SVG as the server sent it (or as given to Iniciar).
    QByteArray SvgData() const;

    bool Changed() const { return fCambio; }
    TCurDraw CurDraw() const { return fCurDraw; }

    TPlantUmlMemo* memPlant;
    QLineEdit* edTitle;
    TSvgPanel* HtPanel;
    QToolButton* butSync;
    QPushButton* butAceptar;
    QPushButton* butCancelar;
    QLabel* labLink;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onMemoChanged();
    void NoTextToDraw();
    void RequestFinished(int serial, const QByteArray& svg, const QString& detail, bool failed);

    QByteArray fSvg;
    bool fCambio = false;
    QString m_iniPlant; // the text given to Iniciar
    TCurDraw fCurDraw = cdNone;
    QString m_serverUrl;
    bool m_pending = false;
    QString m_requested; // the text of the request that is out
    QString m_drawn;     // the text whose drawing the preview shows
    bool m_acceptWhenDrawn = false;
    // Answers of requests made before the dialog closed carry an older serial.
    int m_serial = 0;
};
