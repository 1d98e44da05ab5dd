/*
 * Runs the formula dialog: TFormulaRenderer turns the MathML typed in memMath into SVG, which
 * TFormulaPreview paints scaled into its panel, with a message under it when nothing could be
 * drawn. Typing restarts a 350 ms single-shot timer, so the drawing is redone only once typing
 * pauses. Iniciar and UpdatePreview draw at once.
 */
#include "editors/figures/Editors.Formula.h"

#include "editors/figures/Formula.Core.h"
#include "editors/figures/Formula.Render.h"
#include "foundation/UDM.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Without DM the text id itself is shown, so the dialog still builds when no translations are
// loaded.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
} // namespace

TFormulaPreview::TFormulaPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HtPreview"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumHeight(100);
}

void TFormulaPreview::SetSvg(const QString& svg) {
    m_svg = svg;
    update();
}

void TFormulaPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_svg.isEmpty()) return;
    QSvgRenderer r(m_svg.toUtf8());
    if (!r.isValid()) return;
    const QRectF box = r.viewBoxF();
    if (box.width() <= 0 || box.height() <= 0) return;
    // Glyph units are thousandths of an em: a 28-pixel em, at most the panel.
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    double scale = 28.0 / 1000.0;
    scale = std::min({scale, area.width() / box.width(), area.height() / box.height()});
    const QSizeF size(box.width() * scale, box.height() * scale);
    r.render(&p, QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
}

TFFormula::TFFormula(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FFormula"));
    setWindowTitle(lng("frmFormula"));
    auto* lay = new QVBoxLayout(this);
    auto* lab = new QLabel(lng("frmMathML"), this);
    memMath = new QPlainTextEdit(this);
    memMath->setObjectName(QStringLiteral("memMath"));
    memMath->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memMath->setTabChangesFocus(true);
    auto* labPrev = new QLabel(lng("frmPreview"), this);
    preview = new TFormulaPreview(this);
    labError = new QLabel(this);
    labError->setObjectName(QStringLiteral("labError"));
    labError->setWordWrap(true);
    labError->setStyleSheet(QStringLiteral("color: #B00020;"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    butAceptar = buttons->button(QDialogButtonBox::Ok);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butCancelar = buttons->button(QDialogButtonBox::Cancel);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    lay->addWidget(lab);
    lay->addWidget(memMath, 2);
    lay->addWidget(labPrev);
    lay->addWidget(preview, 1);
    lay->addWidget(labError);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(350);
    connect(m_delay, &QTimer::timeout, this, &TFFormula::UpdatePreview);
    // start() restarts a running timer, so each keystroke pushes the drawing 350 ms further away.
    connect(memMath, &QPlainTextEdit::textChanged, m_delay, qOverload<>(&QTimer::start));
    resize(620, 460);
}

void TFFormula::Iniciar(const QString& mathml) {
    // setPlainText fires textChanged, which starts the timer; stopping it avoids drawing the same
    // text a second time right after this call.
    memMath->setPlainText(mathml.isEmpty() ? Formula::EmptyFormula() : mathml);
    m_delay->stop();
    UpdatePreview();
}

QString TFFormula::MathMl() const {
    const QString text = memMath->toPlainText().trimmed();
    // When Canonical finds a math element in the text, the text is kept as typed; otherwise, for
    // example "<mi>x</mi>", it becomes "<math><mi>x</mi></math>".
    if (!Formula::Canonical(text).isEmpty()) return text;
    return QStringLiteral("<math>") + text + QStringLiteral("</math>");
}

void TFFormula::UpdatePreview() {
    // Drawing waits for the drawing page; typing meanwhile draws once more after it.
    if (m_drawing) {
        m_again = true;
        return;
    }
    m_drawing = true;
    do {
        m_again = false;
        QString error;
        const QString svg = TFormulaRenderer::Instance().Svg(MathMl(), &error);
        preview->SetSvg(svg);
        labError->setText(svg.isEmpty() ? lng("infFormulaNotDrawn") + QLatin1Char(' ') + error : QString());
    } while (m_again);
    m_drawing = false;
}
