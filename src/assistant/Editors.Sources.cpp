/*
 * Lists the source folders linked to one project and lets the user add, read again or remove them,
 * calling the index and CodeSources functions for all work on the database. Iniciar must run
 * before the dialog is shown: it stores the project id, makes sure the index tables exist and
 * fills the list. Each row keeps its folder id in the user role of column 0, and idSeleccionada
 * reads it back to drive the buttons and the actions. Every action rebuilds the whole list from
 * the database afterwards, and any exception is shown as an error instead of leaving the dialog.
 */
#include "assistant/Editors.Sources.h"

#include "assistant/Code.Index.h"
#include "assistant/Code.Sources.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The busy cursor for the length of a scope.
class CursorOcupado {
public:
    // The cursor is restored in the destructor, so it comes back even when the indexing inside the
    // scope throws.
    CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
};

// Exception texts are taken as UTF-8.
QString mensaje(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

TFSources::TFSources(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSources"));
    setWindowTitle(QStringLiteral("Fuentes de codigo del proyecto"));

    lvCarpetas = new QTreeWidget(this);
    lvCarpetas->setObjectName(QStringLiteral("lvCarpetas"));
    lvCarpetas->setRootIsDecorated(false);
    lvCarpetas->setItemsExpandable(false);
    lvCarpetas->setUniformRowHeights(true);
    lvCarpetas->setAllColumnsShowFocus(true);
    lvCarpetas->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCarpetas->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCarpetas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCarpetas->setTextElideMode(Qt::ElideMiddle);
    lvCarpetas->setHeaderLabels({QStringLiteral("Carpeta"), QStringLiteral("Archivos"),
                                 QStringLiteral("Declaraciones"), QStringLiteral("Última lectura")});
    // Widths in pixels for the four columns, in header order: folder, files, declarations, last
    // reading.
    const int anchos[] = {360, 80, 100, 120};
    for (int c = 0; c < 4; ++c)
        lvCarpetas->setColumnWidth(c, anchos[c]);
    lvCarpetas->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvCarpetas->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);

    labResumen = new QLabel(this);
    labResumen->setObjectName(QStringLiteral("labResumen"));

    butAnadir = new QPushButton(QStringLiteral("Añadir carpeta..."), this);
    butAnadir->setObjectName(QStringLiteral("butAnadir"));
    butReindexar = new QPushButton(QStringLiteral("Volver a leer"), this);
    butReindexar->setObjectName(QStringLiteral("butReindexar"));
    butQuitar = new QPushButton(QStringLiteral("Quitar"), this);
    butQuitar->setObjectName(QStringLiteral("butQuitar"));
    butCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    butCerrar->setObjectName(QStringLiteral("butCerrar"));
    butCerrar->setDefault(true);
    for (QPushButton* b : {butAnadir, butReindexar, butQuitar})
        b->setAutoDefault(false);

    auto* botones = new QHBoxLayout;
    botones->addWidget(butAnadir);
    botones->addWidget(butReindexar);
    botones->addWidget(butQuitar);
    botones->addStretch(1);
    botones->addWidget(butCerrar);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(lvCarpetas, 1);
    principal->addWidget(labResumen);
    principal->addLayout(botones);
    resize(720, 380);

    connect(butAnadir, &QPushButton::clicked, this, &TFSources::butAnadirClick);
    connect(butReindexar, &QPushButton::clicked, this, &TFSources::butReindexarClick);
    connect(butQuitar, &QPushButton::clicked, this, &TFSources::butQuitarClick);
    // Closing is a rejection: the dialog's work is already stored when each action ends, so there
    // is nothing to accept.
    connect(butCerrar, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvCarpetas, &QTreeWidget::itemSelectionChanged, this, &TFSources::actualizaBotones);
    // Starts with Volver a leer and Quitar disabled, as the list is still empty.
    actualizaBotones();
}

void TFSources::Iniciar(int aIdProyecto) {
    fIdProyecto = aIdProyecto;
    // The schema is checked first because Carpetas reads the index tables that rellena needs.
    try {
        TIndiceCodigo::AseguraEsquema(DM->Db());
        rellena();
    } catch (const std::exception& e) {
        TDialogs::ShowError(mensaje(e));
    }
}

// Rebuilds the list from the database; clearing it also drops the selection, so the buttons are
// updated again at the end.
void TFSources::rellena() {
    const QList<CodeSources::Carpeta> carpetas = CodeSources::Carpetas(DM->Db(), fIdProyecto);
    lvCarpetas->clear();
    for (const CodeSources::Carpeta& c : carpetas) {
        auto* it = new QTreeWidgetItem(lvCarpetas);
        it->setText(0, c.Ruta);
        it->setToolTip(0, c.Ruta);
        it->setText(1, QString::number(c.Archivos));
        it->setText(2, QString::number(c.Simbolos));
        it->setText(3, CodeSources::TextoFecha(c.FechaLectura));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The folder id is kept here and read back by idSeleccionada and butQuitarClick; 0 means
        // no folder.
        it->setData(0, Qt::UserRole, c.Id);
    }
    labResumen->setText(CodeSources::Resumen(carpetas));
    actualizaBotones();
}

int TFSources::idSeleccionada() const {
    const QList<QTreeWidgetItem*> sel = lvCarpetas->selectedItems();
    // Returns 0 when nothing is selected, which actualizaBotones treats as no folder.
    return sel.isEmpty() ? 0 : sel.first()->data(0, Qt::UserRole).toInt();
}

void TFSources::actualizaBotones() {
    const bool hay = idSeleccionada() > 0;
    butReindexar->setEnabled(hay);
    butQuitar->setEnabled(hay);
}

void TFSources::butAnadirClick() {
    const DialogAnswer elegida = TDialogs::Ask(
        {DialogKind::SelectDirectory, QStringLiteral("Carpeta con el codigo fuente del proyecto"), {}, {}});
    // Only button 1 with a chosen path goes on; any other answer, or an empty path, is a cancelled
    // choice.
    if (elegida.button != 1 || elegida.text.isEmpty()) return;
    QStringList avisos;
    int id = 0;
    try {
        // The confirmation is asked only for a project with no folder yet; declining it adds
        // nothing.
        if (CodeSources::Carpetas(DM->Db(), fIdProyecto).isEmpty() &&
            !TDialogs::ShowQuestion(QStringLiteral("Fuentes de codigo"),
                                    CodeSources::PreguntaPrimeraCarpeta()))
            return;
        {
            CursorOcupado ocupado;
            id = TIndiceCodigo::AnadeCarpeta(DM->Db(), fIdProyecto, elegida.text, &avisos);
        }
        // An id of 0 means the folder was not added, which is reported below instead of the
        // success message.
        if (id > 0) rellena();
    } catch (const std::exception& e) {
        TDialogs::ShowError(mensaje(e));
        // Returns so that no result message follows the error, even when only the refill failed.
        return;
    }
    if (id > 0)
        CodeSources::MuestraResultado(QStringLiteral("Carpeta indexada."), avisos);
    else
        TDialogs::ShowError(QStringLiteral("No se ha podido añadir la carpeta."));
}

void TFSources::butReindexarClick() {
    const int id = idSeleccionada();
    // The button is disabled without a selection, but the guard still keeps a stale click from
    // reading folder 0.
    if (id <= 0) return;
    QStringList avisos;
    TResumenIndice r;
    try {
        {
            CursorOcupado ocupado;
            r = TIndiceCodigo::Reindexa(DM->Db(), id, &avisos);
        }
        // Refilled so the file and declaration counts and the reading date show the new index.
        rellena();
    } catch (const std::exception& e) {
        TDialogs::ShowError(mensaje(e));
        return;
    }
    // The warnings collected while reading go with the result text.
    CodeSources::MuestraResultado(CodeSources::TextoReleida(r), avisos);
}

void TFSources::butQuitarClick() {
    const QList<QTreeWidgetItem*> sel = lvCarpetas->selectedItems();
    if (sel.isEmpty()) return;
    // The confirmation quotes the path as the list shows it, from column 0 of the same row.
    const int id = sel.first()->data(0, Qt::UserRole).toInt();
    if (!TDialogs::ShowQuestion(QStringLiteral("Quitar carpeta"),
                                CodeSources::PreguntaQuitar(sel.first()->text(0))))
        return;
    try {
        CodeSources::QuitaCarpeta(DM->Db(), id);
        rellena();
    } catch (const std::exception& e) {
        TDialogs::ShowError(mensaje(e));
    }
}
