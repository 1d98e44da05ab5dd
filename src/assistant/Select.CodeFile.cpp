/*
 * Lets the user pick one indexed file of a project that has declarations, narrowing the list with
 * a filter box. Iniciar loads every entry once into fTodos; each keystroke in the filter then only
 * rebuilds the visible list from those entries through CodeSources::Filtra. Each list item carries
 * its file id and relative path in user roles, and IdArchivo and RelPath read them from the
 * selection after the dialog closes. The accept button is enabled only while an item is selected.
 */
#include "assistant/Select.CodeFile.h"

#include "platform/Dialogs.h"
#include "foundation/UDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFSelectCodeFile::TFSelectCodeFile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSelectCodeFile"));
    setWindowTitle(QStringLiteral("Documentar una unidad de codigo"));

    labFiltro = new QLabel(QStringLiteral("Filtrar:"), this);
    labFiltro->setObjectName(QStringLiteral("labFiltro"));
    edFiltro = new QLineEdit(this);
    edFiltro->setObjectName(QStringLiteral("edFiltro"));
    labFiltro->setBuddy(edFiltro);
    lbArchivos = new QListWidget(this);
    lbArchivos->setObjectName(QStringLiteral("lbArchivos"));
    lbArchivos->setSelectionMode(QAbstractItemView::SingleSelection);
    // Paths are never shortened: a long one scrolls sideways instead.
    lbArchivos->setTextElideMode(Qt::ElideNone);
    lbArchivos->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    labAviso = new QLabel(this);
    labAviso->setObjectName(QStringLiteral("labAviso"));
    const QString guardar = DM ? DM->Lng(QStringLiteral("praSave")) : QStringLiteral("praSave");
    const QString cancelar = DM ? DM->Lng(QStringLiteral("praCancel")) : QStringLiteral("praCancel");
    butAceptar = new QPushButton(guardar, this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butAceptar->setDefault(true);
    // Disabled until rellena or a selection change finds a selected item.
    butAceptar->setEnabled(false);
    butCancelar = new QPushButton(cancelar, this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    butCancelar->setAutoDefault(false);

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(labFiltro);
    filtro->addWidget(edFiltro, 1);
    auto* botones = new QHBoxLayout;
    botones->addWidget(labAviso, 1);
    botones->addWidget(butAceptar);
    botones->addWidget(butCancelar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(filtro);
    principal->addWidget(lbArchivos, 1);
    principal->addLayout(botones);
    resize(640, 440);

    // Refiltering runs on every text change, against the entries loaded in fTodos without reading
    // the database again.
    connect(edFiltro, &QLineEdit::textChanged, this, [this] { rellena(); });
    connect(lbArchivos, &QListWidget::itemSelectionChanged, this, [this] { actualizaBoton(); });
    connect(lbArchivos, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        // A double click on an item that is not selected does not accept, so the results never
        // come back empty after OK.
        if (it && it->isSelected()) accept();
    });
    connect(butAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFSelectCodeFile::Iniciar(int aIdProyecto) {
    fIdProyecto = aIdProyecto;
    try {
        fTodos = CodeSources::ArchivosConDeclaraciones(DM->Db(), aIdProyecto);
    } catch (const std::exception& e) {
        fTodos.clear();
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }
    if (!fTodos.isEmpty()) rellena();
    return !fTodos.isEmpty();
}

void TFSelectCodeFile::rellena() {
    // Filtra returns positions into fTodos, which index the entries below.
    const QList<int> visibles = CodeSources::Filtra(fTodos, edFiltro->text());
    lbArchivos->clear();
    for (int i : visibles) {
        auto* it = new QListWidgetItem(fTodos[i].Texto, lbArchivos);
        it->setData(Qt::UserRole, fTodos[i].Id);
        // The path is kept apart from the shown text so that RelPath never has to cut the count
        // off the text.
        it->setData(Qt::UserRole + 1, fTodos[i].Ruta);
        it->setToolTip(fTodos[i].Texto);
    }
    // A single match is selected at once, so Enter on the default Save button accepts it without a
    // click.
    if (visibles.size() == 1) lbArchivos->setCurrentRow(0);
    // Shows the visible and total counts, for example "3 de 120 archivos" when the filter leaves 3
    // of 120 entries.
    labAviso->setText(QStringLiteral("%1 de %2 archivos").arg(visibles.size()).arg(fTodos.size()));
    actualizaBoton();
}

void TFSelectCodeFile::actualizaBoton() {
    butAceptar->setEnabled(!lbArchivos->selectedItems().isEmpty());
}

int TFSelectCodeFile::IdArchivo() const {
    const QList<QListWidgetItem*> sel = lbArchivos->selectedItems();
    // Returns 0 when nothing is selected; the single selection mode keeps at most one item.
    return sel.isEmpty() ? 0 : sel.first()->data(Qt::UserRole).toInt();
}

QString TFSelectCodeFile::RelPath() const {
    const QList<QListWidgetItem*> sel = lbArchivos->selectedItems();
    // The path kept with the entry, not the text cut at "  (": a folder name
    // may hold that sequence itself.
    return sel.isEmpty() ? QString() : sel.first()->data(Qt::UserRole + 1).toString();
}
