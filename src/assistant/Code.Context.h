#pragma once
// Plain-text summaries of a project's code index for the prompts of the AI
// commands. Every summary is bounded by a character budget: after each piece
// is appended the length is compared with the budget and the summary stops
// when it is greater (so it may exceed the budget by its last piece).
#include <QString>
#include <QStringList>

class SqlDatabase;

class TContextoCodigo {
public:
    // Whether the project has indexed files; false on any database failure.
    static bool HayIndice(SqlDatabase& aConexion, int aIdProyecto);
    // Types declared in interface sections, by file, with their public members.
    static QString Arquitectura(SqlDatabase& aConexion, int aIdProyecto, int aMaxCaracteres);
    // Arquitectura when it fits the budget. Otherwise the files the section
    // is about come first, most related first (TCodeRelevance: the title's
    // identifiers, then the instruction's words), each with its types, public
    // members and routines; a file too long for what is left keeps all its
    // types and a share of every type's public members. Then the types of the
    // other files while the budget lasts. An include file (method bodies) is
    // followed by the unit that includes it, whose types are sent even when
    // the include file is longer than the budget; when the architecture fits,
    // the include files' method headings follow it.
    static QString ArquitecturaPara(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                    int aMaxCaracteres);
    static QString ArquitecturaPara(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                    const QString& aInstruccion, int aMaxCaracteres);
    // Every declaration of one file, with line numbers, and the units it uses;
    // a field is its name and its type, and the implementation's own
    // declarations follow a line that says so. A file too long for the budget
    // keeps its types and public routines first.
    static QString Archivo(SqlDatabase& aConexion, int aIdArchivo, int aMaxCaracteres);
    // One line with the names of the project's units, each once, sorted without regard to case.
    static QString Unidades(SqlDatabase& aConexion, int aIdProyecto, int aMaxCaracteres);
    // The units (those of the related files first), then the declarations of
    // the files the section is about, most related first: for each file its
    // interface types and the declarations the section names, the public
    // members of the types it names, then the other public members in turns
    // and the interface's routines, then implementation rows the section names.
    // An include file leaves room for the declaration lines of its unit.
    static QString ParaSeccion(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                               int aMaxCaracteres);
    static QString ParaSeccion(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                               const QString& aInstruccion, int aMaxCaracteres);
    // Declarations whose name contains a text, exact names first.
    static QString Busca(SqlDatabase& aConexion, int aIdProyecto, const QString& aTexto, int aMaxCaracteres);

    // Helpers of the summaries.
    // The line that ends a summary cut by its budget.
    static const QString& Cola();
    // The first line of the architecture.
    static QString Cabecera(qint64 aArchivos, qint64 aSimbolos);
    static QString KindWord(int aKind);
    static QString MemberText(const QString& aFirma, const QString& aNombre);
    static QStringList TitleWords(const QString& aTitulo);
};
