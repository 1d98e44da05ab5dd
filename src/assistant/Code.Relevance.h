#pragma once
// Which indexed files of a project a section is about, most related first.
//
// The identifiers named in the section's title decide first (a class, a
// routine, a unit, or a unit's file name such as "ventanas.pp" or "gl.pas");
// the words of the user's instruction count only after them. A word that is a
// declaration's exact name weighs far more than a word merely contained in
// names, ordinary words of the language ("texto", "color", "error"...) weigh
// far less than identifiers, and a file counts each word once, however many of
// its declarations contain it. Words of three letters or fewer are used only
// as exact names, and only when written as words of their own. A file is
// related by one word that weighs enough, never by ordinary words merely
// contained in names or naming members ("Número de versión" relates no unit
// for a field "Version").
//
// Words are whole words of any alphabet, compared as the searches compare
// (letter case and accents ignored: "Código" is "codigo"). A word counts in
// names only as whole parts of them ("paleta" in "TPaleta", not "lector" in
// "TColorSelector" nor "ingles" in "TVectorSingles"). An include file is
// followed by the unit that includes it.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class SqlDatabase;

class TCodeRelevance {
public:
    struct File {
        qint64 Id = 0;
        QString Path;
        qint64 Score = 0;
        bool Include = false; // a Pascal file without a unit heading: an include file
        qint64 Unit = 0;      // an include file's unit (the file that includes it), when found
    };
    struct Word {
        QString Text;          // folded as the searches fold it ("codigo")
        bool Title = false;    // from the title (else from the instruction)
        bool Ordinary = false; // a common word of the language, not an identifier
        bool Short = false;    // three letters or fewer: exact names only
        QString Ext;           // written as a file name ("ventanas.pp"): its extension
    };

    // The related files, most related first (equal scores by path); none
    // when no word relates to anything but through ordinary words contained
    // in names ("texto" in "ConTextObject") or naming members.
    QList<File> Files;
    // Declarations named exactly by a word that is not an ordinary word of
    // the instruction (the types and routines the section names).
    QSet<qint64> Named;
    // Read on the way: the units of the project (file and name), and how
    // many files, declarations and interface types it has.
    QList<std::pair<qint64, QString>> Units;
    qint64 FileCount = 0, DeclarationCount = 0, InterfaceTypeCount = 0;

    // Reads one pass over the project's declarations; throws SqlError.
    static TCodeRelevance Rank(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                               const QString& aInstruccion);
    // The words used, each once (a title word over the same instruction word).
    static QList<Word> Words(const QString& aTitulo, const QString& aInstruccion);
    // Whether a word is a common word of the language (compared as the
    // searches compare: "Versión" is "version").
    static bool IsOrdinaryWord(const QString& aWord);

private:
    // The unit that includes an include file: the one declaring the classes
    // whose method bodies it holds, else the unit of its name in its folder; 0 when none.
    static qint64 includingUnit(SqlDatabase& aConexion, int aIdProyecto, qint64 aIdFile,
                                const QHash<qint64, QString>& aPaths, const QSet<qint64>& aUnits);
};
