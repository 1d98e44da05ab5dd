/*
 * Fills a documentation project through a language model: it builds the prompts, reads and writes
 * section rows, and runs the whole fill in FillProject. For a project with no sections,
 * FillProject asks for an index and inserts one empty section per title. It then asks for the
 * content of each empty normal section and stores it through FitAnswer, and finally generates
 * items for structured sections that have none. All contact with the user and the model goes
 * through TFillHooks callbacks, each tested before use. ProgressScope and BusyScope close the
 * progress box and the busy cursor on every way out of their scope.
 */
#include "main/document/AI.Fill.Core.h"

#include "main/document/AI.Answer.h"

#include "assistant/Code.Context.h"
#include "foundation/Utils.h"
#include "main/document/Document.Builders.h"
#include "main/document/Section.Edit.h"
#include "main/document/Section.Kinds.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <exception>

namespace AICore {

namespace {
// Line break used in every message handed to the hooks.
const QString kCrLf = QStringLiteral("\r\n");
// Appended to the unit and section prompts. It asks for body-only HTML and for heading ids in a
// fixed pattern; FitAnswer, called here without aKeepIdsOf, replaces those ids with the project's
// own.
const QString kBodyOnly =
    QStringLiteral("Devuelve unicamente el contenido que iria dentro del <body>, sin las etiquetas\n"
                   "<html> ni <body>, y sin envolverlo en bloques de codigo markdown.\n"
                   "Si incluyes encabezados (h2, h3, h4 o h5), dale a cada uno un id unico con el\n"
                   "formato \"toc\" seguido de un numero de 5 digitos (toc00001, toc00002...).");

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The first n characters of a text, never splitting a surrogate pair.
QString leftChars(const QString& s, int n) {
    // Example: with n 80 and a high surrogate at index 79, the cut moves back to 79, so the pair
    // stays whole and 79 units are returned.
    if (s.size() <= n) return s;
    int cut = n;
    if (cut > 0 && s.at(cut - 1).isHighSurrogate()) --cut;
    return s.left(cut);
}

// Turns the busy cursor on for a scope; it is off again however the scope ends.
class BusyScope {
public:
    // Holds the hook by reference, so the std::function must outlive the scope. end() can switch
    // the cursor off early and turns the destructor into a no-op.
    explicit BusyScope(const std::function<void(bool)>& busy) : m_busy(busy) {
        if (m_busy) m_busy(true);
    }
    ~BusyScope() { end(); }
    void end() {
        if (m_busy && m_on) m_busy(false);
        m_on = false;
    }

private:
    const std::function<void(bool)>& m_busy;
    bool m_on = true;
};

// The progress box for a scope: closed however the scope ends.
class ProgressScope {
public:
    // Both hooks are optional. The hooks object is held by reference and must outlive the scope.
    ProgressScope(const TFillHooks& h, const QString& title, int total) : m_h(h) {
        if (m_h.ProgressBegin) m_h.ProgressBegin(title, total);
    }
    ~ProgressScope() {
        if (m_h.ProgressEnd) m_h.ProgressEnd();
    }

private:
    const TFillHooks& m_h;
};

int scalarInt(SqlDatabase& db, const QString& sql) { return db.scalar(sql).toInt(); }

// Inserts a top-level section (IDPARENT 0) with IDTIPO 0, STATE 1, page break, printed title and
// heading style h3. The name is cut to 80 characters. A null html QVariant binds NULL, which the
// empty-section queries in FillProject count as empty.
int insertSection(SqlDatabase& db, int idProject, int posit, const QString& name, const QVariant& html) {
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,POSIT,NAME,IDTIPO,DATEMOD,STATE,PAGEBREAK,PRINTTITLE,HEADSTYLE,HTML) "
        "VALUES (?,0,?,?,0,?,1,1,1,'h3',?)"));
    st.bind(1, idProject);
    st.bind(2, posit);
    st.bind(3, leftChars(name, 80));
    st.bind(4, Clock::nowDays());
    st.bind(5, html);
    st.run();
    return static_cast<int>(db.lastInsertId());
}
} // namespace

std::optional<TProject> ReadProject(SqlDatabase& db, int idProject) {
    // Ids below 1 return no project without querying. Notes are trimmed so that blank notes count
    // as empty in the prompt builders.
    if (idProject < 1) return std::nullopt;
    SqlStatement st = db.prepare(QStringLiteral("SELECT NAME, COMENT FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, idProject);
    if (!st.next()) return std::nullopt;
    TProject p;
    p.Id = idProject;
    p.Name = st.text(0);
    p.Notes = st.text(1).trimmed();
    return p;
}

QString CodeSummary(SqlDatabase& db, int idProject, const QString& aTitle, bool aOptimiza) {
    // Same as the five-argument overload with an empty instruction.
    return CodeSummary(db, idProject, aTitle, QString(), aOptimiza);
}

QString CodeSummary(SqlDatabase& db, int idProject, const QString& aTitle, const QString& aInstruction,
                    bool aOptimiza) {
    // aOptimiza picks the narrower per-section context with a limit of 3500 instead of the
    // architecture context with 12000. Both limits go to TContextoCodigo as given.
    return aOptimiza ? TContextoCodigo::ParaSeccion(db, idProject, aTitle, aInstruction, 3500)
                     : TContextoCodigo::ArquitecturaPara(db, idProject, aTitle, aInstruction, 12000);
}

QString SectionEditPrompt(const QString& aProject, const QString& aSection, const QString& aNotes,
                          const QString& aSummary, const QString& aInstruction, const QString& aHtml) {
    QString p = QStringLiteral("Estas editando la documentacion de un proyecto de software.\nDocumento: ") + aProject +
                QStringLiteral("\n") + QStringLiteral("Seccion: ") + aSection + QStringLiteral("\n");
    // The notes and code summary parts are added only when they are non-empty. The closing text
    // asks the model to keep existing heading and image ids, because contents and figure lists
    // depend on them.
    if (!aNotes.isEmpty()) p += QStringLiteral("Descripcion del proyecto:\n") + aNotes + QStringLiteral("\n");
    if (!aSummary.isEmpty())
        p += QStringLiteral("\n") + QStringLiteral("Estructura real del codigo fuente del proyecto. Usala como fuente de\n") +
             QStringLiteral("verdad: no te inventes clases, unidades ni metodos que no aparezcan aqui.\n") + aSummary +
             QStringLiteral("\n");
    p += QStringLiteral("\n") + QStringLiteral("Instruccion del usuario:\n") + aInstruction + QStringLiteral("\n\n") +
         QStringLiteral("Contenido actual de la seccion en HTML:\n") + aHtml + QStringLiteral("\n\n") +
         QStringLiteral("Devuelve SOLO el HTML resultante del cuerpo de la seccion, sin etiquetas <html> ni\n") +
         QStringLiteral("<body>, sin explicaciones y sin envolverlo en bloques de codigo markdown.\n") +
         QStringLiteral("Conserva los id de los encabezados y de las imagenes que ya existan, porque el\n") +
         QStringLiteral("indice y las listas de figuras se apoyan en ellos.");
    return p;
}

QString UnitDocPrompt(const QString& aRelPath, const QString& aProject, const QString& aDeclarations) {
    return QStringLiteral("Documenta la unidad de codigo ") + quoted(aRelPath) + QStringLiteral(" del proyecto ") +
           quoted(aProject) + QStringLiteral(", en formato HTML.\n\n") +
           QStringLiteral("Estas son sus declaraciones, con el numero de linea de cada una. Es la\n") +
           QStringLiteral("fuente de verdad: no inventes tipos, metodos ni parametros que no esten aqui.\n") +
           aDeclarations + QStringLiteral("\n\n") +
           QStringLiteral("Explica para que sirve la unidad, de que se ocupa cada tipo y como se usa.\n") +
           QStringLiteral("Describe los metodos publicos por su firma. Lo que no se pueda deducir de\n") +
           QStringLiteral("las declaraciones, dilo en lugar de suponerlo.\n\n") + kBodyOnly;
}

QString WrapCode(const QString& aCode) {
    // An empty code text gives an empty result, so callers can append it without checking.
    if (aCode.isEmpty()) return {};
    return QStringLiteral("\nEstructura real del codigo fuente del proyecto. Es la fuente de verdad:\n"
                          "no inventes unidades, clases ni metodos que no aparezcan aqui.\n") +
           aCode + QStringLiteral("\n");
}

QString IndexPrompt(const QString& aProject, const QString& aNotes, const QString& aWrappedCode) {
    // Asks for a JSON object with a "secciones" array, which is one of the keys ParseTitleList
    // looks for first. The wrapped code is appended last.
    QString p = QStringLiteral("Genera el indice de la documentacion de un proyecto de software titulado ") +
                quoted(aProject) + QStringLiteral(".") + QStringLiteral("\n") +
                QStringLiteral("Responde SOLO con un objeto JSON con esta forma exacta, sin texto alrededor:") +
                QStringLiteral("\n") +
                QStringLiteral("{\"secciones\": [\"Titulo de la seccion 1\", \"Titulo de la seccion 2\"]}") +
                QStringLiteral("\n") +
                QStringLiteral("Cada elemento del array es una cadena con el titulo de una seccion de primer nivel.") +
                QStringLiteral("\n") +
                QStringLiteral("Entre 8 y 15 secciones, en el orden en que deben aparecer en el documento.");
    if (!aNotes.isEmpty())
        p += QStringLiteral("\n\n") +
             QStringLiteral("Descripcion del proyecto, tenla en cuenta para decidir las secciones:") +
             QStringLiteral("\n") + aNotes;
    return p + aWrappedCode;
}

QString SectionContentPrompt(const QString& aTitle, const QString& aProject, const QString& aNotes,
                             const QString& aWrappedCode, bool aOptimiza, const QString& aSectionSummary) {
    QString p = QStringLiteral("Genera el contenido de la seccion ") + quoted(aTitle) + QStringLiteral("\n") +
                QStringLiteral("del documento ") + quoted(aProject) + QStringLiteral(", en formato HTML.") +
                QStringLiteral("\n");
    if (!aNotes.isEmpty())
        p += QStringLiteral("Descripcion del proyecto, tenla en cuenta al redactar:") + QStringLiteral("\n") + aNotes +
             QStringLiteral("\n");
    // With aOptimiza, the per-section summary goes into the prompt and aWrappedCode only signals
    // that code exists. Without it, the wrapped code is appended as is. With no code, neither is
    // added.
    if (!aWrappedCode.isEmpty()) {
        if (aOptimiza) {
            if (!aSectionSummary.isEmpty())
                p += QStringLiteral("\n") + QStringLiteral("Datos del codigo fuente del proyecto. No inventes unidades,\n") +
                     QStringLiteral("clases ni metodos que no aparezcan aqui.\n") + aSectionSummary + QStringLiteral("\n");
        } else {
            p += aWrappedCode;
        }
    }
    return p + QStringLiteral("\n") + kBodyOnly;
}

// Splits an answer into display lines, wrapping long prose and leaving code untouched. Example: a
// prose line of 45 words gives lines of 20, 20 and 5 words. The cut pieces are trimmed; the last
// piece keeps its trailing blanks.
QStringList AnswerLines(const QString& aText) {
    constexpr int kWordsPerLine = 20;
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    QStringList lines;
    bool inFence = false; // between two "```" lines: code, kept as it is
    for (QString piece : aText.split(QLatin1Char('\n'))) {
        // Drops the carriage return of CRLF text, line by line.
        if (piece.endsWith(QLatin1Char('\r'))) piece.chop(1);
        const bool fence = piece.trimmed().startsWith(QLatin1String("```"));
        // Fences, lines inside them and indented lines are code: never wrapped.
        if (fence || inFence || (!piece.isEmpty() && isBlank(piece.at(0)))) {
            if (fence) inFence = !inFence;
            lines << piece;
            continue;
        }
        // Prose: a word is a run of non-blank characters; a line of more than
        // 20 words is cut at the blanks after every 20th word.
        int words = 0;
        int i = 0;
        while (i < piece.size()) {
            while (i < piece.size() && isBlank(piece.at(i))) ++i;
            if (i == piece.size()) break;
            // The cut is made at the start of the 21st word, so the blanks between the 20th and
            // 21st words end the first piece and are trimmed away.
            if (words == kWordsPerLine) {
                lines << piece.left(i).trimmed();
                piece = piece.mid(i);
                i = 0;
                words = 0;
            }
            ++words;
            while (i < piece.size() && !isBlank(piece.at(i))) ++i;
        }
        lines << piece;
    }
    return lines;
}

// The section id is numeric, so it is concatenated straight into the SQL.
QString SectionName(SqlDatabase& db, int idSection) {
    return db.scalar(QStringLiteral("SELECT NAME FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
        .toString();
}

QString SectionHtml(SqlDatabase& db, int idSection) {
    return db.scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
        .toString();
}

int SectionType(SqlDatabase& db, int idSection) {
    return db.scalar(QStringLiteral("SELECT IDTIPO FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
        .toInt();
}

void StoreSectionHtml(SqlDatabase& db, int idSection, const QString& aHtml, bool aStampDate) {
    // With the date stamp the id goes to placeholder 3, without it to placeholder 2; the running
    // index i keeps the binds in step with the chosen statement.
    SqlStatement st = db.prepare(aStampDate
                                     ? QStringLiteral("UPDATE SECTIONS SET HTML = ?, DATEMOD = ? WHERE IDSECTION = ?")
                                     : QStringLiteral("UPDATE SECTIONS SET HTML = ? WHERE IDSECTION = ?"));
    int i = 1;
    st.bind(i++, aHtml);
    if (aStampDate) st.bind(i++, Clock::nowDays());
    st.bind(i, idSection);
    st.run();
}

int CountSectionItems(SqlDatabase& db, int idSection, TTipoEstructurada aKind) {
    // Both requirement kinds live in FUNCREQ and differ by STYPE 1 or 2. A kind not listed counts
    // 0.
    const QString s = QString::number(idSection);
    switch (aKind) {
    case esReqFuncional:
        return scalarInt(db, QStringLiteral("SELECT COUNT(*) FROM FUNCREQ WHERE IDSECTION = ") + s +
                                 QStringLiteral(" AND STYPE = 1"));
    case esReqNoFuncional:
        return scalarInt(db, QStringLiteral("SELECT COUNT(*) FROM FUNCREQ WHERE IDSECTION = ") + s +
                                 QStringLiteral(" AND STYPE = 2"));
    case esCasosUso:
        return scalarInt(db, QStringLiteral("SELECT COUNT(*) FROM USECASE WHERE IDSECTION = ") + s);
    case esGlosario:
        return scalarInt(db, QStringLiteral("SELECT COUNT(*) FROM GLOSSARY WHERE IDSECTION = ") + s);
    }
    return 0;
}

// Asks the model for a structured section's items, parses them, stores them, and rebuilds the
// section's HTML from the stored rows. A missing or failed ask returns false with aError empty. A
// parse or store failure returns false with aError set. aCount is non-zero only after Guarda has
// stored the items.
bool GenerateStructured(SqlDatabase& db, const TAsk& aAsk, const TContext& aCtx, int idSection,
                        TTipoEstructurada aKind, const QString& aNotes, const QString& aTitle, QString& aError,
                        int& aCount) {
    aError.clear();
    aCount = 0;
    const int project = aCtx.Project.Id;
    const QString summary = CodeSummary(db, project, aTitle, aCtx.Optimiza);
    const QString prompt = TAIEstructurada::Prompt(aKind, aCtx.Project.Name, aNotes, aTitle, summary);
    QString answer;
    if (!aAsk || !aAsk(prompt, true, answer)) return false;
    const TResultadoEstructurada data = TAIEstructurada::Parsea(aKind, answer);
    if (!data.Ok) {
        // The error message quotes at most the first 400 characters of the trimmed answer.
        aError = QStringLiteral("No se ha podido interpretar la respuesta.") + kCrLf + kCrLf + data.Error + kCrLf +
                 kCrLf + QStringLiteral("Respuesta recibida:") + kCrLf + answer.trimmed().left(400);
        return false;
    }
    const bool nonFunctional = aKind == esReqNoFuncional;
    // Non-functional requirements read the NF keys of the project settings; every other kind reads
    // the functional keys.
    const QString format = Json::str(aCtx.SetPro, nonFunctional ? "formatReqNF" : "formatReqF");
    const QString numberFormat = Json::str(aCtx.SetPro, nonFunctional ? "formatNumReqNF" : "formatNumReqF");
    try {
        aCount = TAIEstructurada::Guarda(&db, aKind, project, idSection, data, format, numberFormat);
    } catch (const std::exception& e) {
        aCount = 0;
        aError = QStringLiteral("No se han podido guardar los datos generados:") + kCrLf + kCrLf +
                 QString::fromUtf8(e.what());
        return false;
    }
    QString html;
    switch (aKind) {
    case esReqFuncional:
        html = DocBuild::ReqHtml(db, 1, idSection, aCtx.SetPro);
        break;
    case esReqNoFuncional:
        html = DocBuild::ReqHtml(db, 2, idSection, aCtx.SetPro);
        break;
    case esCasosUso:
        html = DocBuild::UseCaseHtml(db, idSection, aCtx.ProjectFolder, aCtx.Texts);
        break;
    case esGlosario: html = DocBuild::GlossaryHtml(db, idSection); break;
    }
    // The last argument tells SetSectionHtml whether this section is the one currently open in
    // aCtx.
    SectionEdit::SetSectionHtml(db, idSection, html, idSection == aCtx.CurrentSectionId);
    return true;
}

// Appends after the project's highest POSIT, or at 1 when the project has no sections. FitAnswer
// gets idSection 0 and h3, so the headings sit below an h3 title and all receive fresh ids.
int InsertUnitSection(SqlDatabase& db, int idProject, const QString& aRelPath, const QString& aHtml) {
    const QVariant max =
        db.scalar(QStringLiteral("SELECT MAX(POSIT) FROM SECTIONS WHERE IDPROJECT = ") + QString::number(idProject));
    const int pos = (max.isNull() ? 0 : max.toInt()) + 1;
    return insertSection(db, idProject, pos, QStringLiteral("Unidad ") + aRelPath,
                         FitAnswer(db, idProject, 0, QStringLiteral("h3"), aHtml));
}

// Accepts a bare array, or an object holding one: the known keys are tried first, then any array
// member found by iteration. Items may be strings or objects with a non-empty title-like string
// field. Blank titles are dropped, and false means no usable title was found.
bool ParseTitleList(const QString& aAnswer, QStringList& aTitles) {
    aTitles.clear();
    JsonValue root;
    try {
        // A surrounding Markdown fence is stripped before parsing, and any parse exception means
        // no list.
        root = Json::parse(TUtils::StripCodeFence(aAnswer));
    } catch (const std::exception&) {
        return false;
    }
    const JsonValue* list = nullptr;
    if (root.is_array()) {
        list = &root;
    } else if (root.is_object()) {
        for (const char* k : {"secciones", "sections", "titulos", "titles", "items"}) {
            auto it = root.find(k);
            if (it != root.end() && it->is_array()) {
                list = &*it;
                break;
            }
        }
        if (!list)
            for (auto it = root.begin(); it != root.end(); ++it)
                if (it->is_array()) {
                    list = &*it;
                    break;
                }
    }
    if (!list) return false;
    for (const JsonValue& item : *list) {
        QString t;
        if (item.is_string()) {
            t = Json::asStr(item);
        } else if (item.is_object()) {
            for (const char* k : {"titulo", "title", "nombre", "name"}) {
                auto it = item.find(k);
                if (it != item.end() && it->is_string() && !Json::asStr(*it).isEmpty()) {
                    t = Json::asStr(*it);
                    break;
                }
            }
        }
        t = t.trimmed();
        if (!t.isEmpty()) aTitles.append(t);
    }
    return !aTitles.isEmpty();
}

// A project that already has sections resumes: only its empty normal sections are filled, after
// confirmation. A project without sections first gets an index from the model. Structured sections
// are handled last, only if the content phase ended without cancel or failure.
TFillResult FillProject(SqlDatabase& db, const TContext& aCtx, const TFillHooks& h) {
    TFillResult res;
    const int project = aCtx.Project.Id;
    const QString p = QString::number(project);
    const int total = scalarInt(db, QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ") + p);
    // Only sections of the normal type with NULL or empty HTML count as empty.
    const int empty = scalarInt(db, QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ") + p +
                                        QStringLiteral(" AND IDTIPO = ") + TypeSql(SectionType::Normal) +
                                        QStringLiteral(" AND (HTML IS NULL OR HTML = '')"));
    res.Resumed = total > 0;
    if (res.Resumed) {
        // When nothing is empty, the run warns and returns with Changed still false.
        if (empty == 0) {
            if (h.Warn)
                h.Warn(QStringLiteral("Las ") + QString::number(total) +
                       QStringLiteral(" secciones de este proyecto ya tienen contenido.") + kCrLf + kCrLf +
                       QStringLiteral("Para rehacer una concreta usa \"Modificar con IA\" en su menu contextual."));
            return res;
        }
        const QString question = QStringLiteral("Este proyecto ya tiene ") + QString::number(total) +
                                 QStringLiteral(" secciones, y ") + QString::number(empty) +
                                 QStringLiteral(" estan vacias.") + kCrLf + kCrLf +
                                 QStringLiteral("Se generara el contenido solo de esas ") + QString::number(empty) +
                                 QStringLiteral(", respetando el indice") + kCrLf +
                                 QStringLiteral("y lo que ya este escrito.") + kCrLf + kCrLf +
                                 QStringLiteral("Quieres continuar?");
        // A missing Confirm hook counts as a refusal.
        if (!h.Confirm || !h.Confirm(QStringLiteral("Rellenar con IA"), question)) return res;
    }
    // The key is checked after the confirmation, so on a resumed project the user answers the
    // question before learning that the key is missing.
    if (!h.HasKey || !h.HasKey()) {
        if (h.Warn)
            h.Warn(QStringLiteral("Falta la clave de API de ") + h.ProviderName + QStringLiteral(".") + kCrLf + kCrLf +
                   QStringLiteral("Configurala en Ajustes del programa, apartado Proveedor IA. Ahi tambien se elige") +
                   kCrLf + QStringLiteral("que proveedor se usa por defecto."));
        return res;
    }
    const QString notes = aCtx.Project.Notes;
    // Every request carries the code related to it: the planning request the
    // code related to the project's name and description, each section's
    // request the code related to its title.
    const bool hasCode = TContextoCodigo::HayIndice(db, project);

    // Ask may stop its own retries on a cancel. cancelPending tells such a stop apart from a real
    // failure.
    auto cancelPending = [&h] { return h.Cancelled && h.Cancelled(); };
    auto cancelledMessage = [&h](int done) {
        if (h.Warn)
            h.Warn(QStringLiteral("Generacion cancelada despues de ") + QString::number(done) +
                   QStringLiteral(" secciones.") + kCrLf + kCrLf +
                   QStringLiteral("Lo generado esta guardado. Vuelve a usar \"Rellena desde OpenAI\" para continuar."));
    };

    // The index of a new project, asked behind the progress box so that the
    // request can be cancelled like any other.
    if (!res.Resumed) {
        QString answer;
        bool asked = false;
        {
            // The progress box and busy cursor close when this block ends, before any warning or
            // error box is shown.
            ProgressScope progress(h, QStringLiteral("Generando documentacion con IA"), 1);
            BusyScope busy(h.Busy);
            // Step returning false cancels before the index request is sent.
            if (h.Step && !h.Step(QStringLiteral("Preparando el indice de secciones"), 0)) {
                res.Cancelled = true;
            } else {
                const QString code =
                    hasCode ? WrapCode(TContextoCodigo::ArquitecturaPara(db, project, aCtx.Project.Name, notes, 12000))
                            : QString();
                // A missing Ask hook counts as a failed request.
                asked = h.Ask && h.Ask(IndexPrompt(aCtx.Project.Name, notes, code), true, answer);
                if (cancelPending()) res.Cancelled = true;
            }
        }
        if (!asked) {
            if (res.Cancelled) cancelledMessage(0);
            return res;
        }
        QStringList titles;
        // An unusable reply quotes at most the first 400 characters and leaves the project without
        // sections.
        if (!ParseTitleList(answer, titles)) {
            if (h.Error)
                h.Error(QStringLiteral("La respuesta no trae un indice utilizable.") + kCrLf + kCrLf +
                        QStringLiteral("Respuesta recibida:") + kCrLf + answer.trimmed().left(400));
            return res;
        }
        SqlTransaction tx(db);
        // Titles become positions 1..n in reply order, all inserted in one transaction.
        for (int i = 0; i < titles.size(); ++i) insertSection(db, project, i + 1, titles[i], QVariant());
        tx.commit();
        res.Changed = true;
        // Cancelled while the index was asked for: the sections stay, empty,
        // for the next run.
        if (res.Cancelled) {
            cancelledMessage(0);
            return res;
        }
    }
    // Set on both paths before any content is requested, so even a run that stops at the first
    // section reports a change.
    res.Changed = true;

    // The content of every empty normal section.
    struct Empty {
        int id;
        QString title, headStyle;
    };
    QList<Empty> sections;
    {
        // Ordered by parent and position so progress follows the index. The whole list is read
        // before any request, so the rows stored later do not touch this statement.
        SqlStatement st = db.prepare(
            QStringLiteral("SELECT IDSECTION, NAME, HEADSTYLE FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = ") +
            TypeSql(SectionType::Normal) + QStringLiteral(" AND (HTML IS NULL OR HTML = '') ORDER BY IDPARENT, POSIT"));
        st.bind(1, project);
        while (st.next()) sections.append({static_cast<int>(st.integer(0)), st.text(1), st.text(2)});
    }
    {
        ProgressScope progress(h, QStringLiteral("Generando documentacion con IA"), int(sections.size()));
        BusyScope busy(h.Busy);
        for (const Empty& e : sections) {
            const QString& title = e.title;
            // Step receives the number of sections done so far; false cancels before this
            // section's request.
            if (h.Step && !h.Step(QStringLiteral("Seccion: ") + title, res.Done)) {
                res.Cancelled = true;
                break;
            }
            const QString summary = hasCode ? CodeSummary(db, project, title, aCtx.Optimiza) : QString();
            const QString prompt = SectionContentPrompt(title, aCtx.Project.Name, notes, WrapCode(summary),
                                                        aCtx.Optimiza, summary);
            QString answer;
            // A failed request stops the loop, and its title is kept so the closing message can
            // name it.
            if (!h.Ask || !h.Ask(prompt, false, answer)) {
                // A cancel that stopped the retries is a cancel, not a failure.
                if (cancelPending())
                    res.Cancelled = true;
                else
                    res.FailedSection = title;
                break;
            }
            // Each answer is fitted below the section's own heading style, dated, and stored
            // before the next request, so a later failure or cancel keeps the earlier sections.
            StoreSectionHtml(db, e.id, FitAnswer(db, project, e.id, e.headStyle, answer), true);
            ++res.Done;
        }
        // A cancel asked for during the last section's request.
        if (cancelPending()) res.Cancelled = true;
    }

    // The structured sections that have no items yet.
    if (!res.Cancelled && res.FailedSection.isEmpty()) {
        // Rows of structured sections are read from sections with STATE 1 whose type is in the
        // structured list.
        struct Row {
            int id, type;
            QString name;
        };
        QList<Row> rows;
        {
            SqlStatement st = db.prepare(QStringLiteral("SELECT IDSECTION,IDTIPO,NAME FROM SECTIONS WHERE IDPROJECT = ") +
                                         p +
                                         QStringLiteral(" AND STATE = 1 AND IDTIPO IN (") +
                                         SectionKinds::StructuredTypesSql() +
                                         QStringLiteral(") ORDER BY IDPARENT,POSIT"));
            while (st.next()) rows.append({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)), st.text(2)});
        }
        if (!rows.isEmpty()) {
            ProgressScope progress(h, QStringLiteral("Generando requisitos, casos de uso y glosario"),
                                   int(rows.size()));
            BusyScope busy(h.Busy);
            for (int k = 0; k < rows.size(); ++k) {
                TTipoEstructurada kind;
                // Skips rows with a bad id or a type that SectionKinds does not map to a
                // structured kind.
                if (rows[k].id <= 0 || !SectionKinds::Structured(rows[k].type, kind)) continue;
                // Step gets the row index, so rows that are skipped still advance the progress
                // count.
                if (h.Step && !h.Step(QStringLiteral("Seccion: ") + rows[k].name, k)) {
                    res.Cancelled = true;
                    break;
                }
                // Sections that already hold at least one item are left alone, so a rerun fills
                // only the rest.
                if (CountSectionItems(db, rows[k].id, kind) >= 1) continue;
                QString error;
                int count = 0;
                // A false result does not stop the loop; only successes add to Filled.
                if (GenerateStructured(db, h.Ask, aCtx, rows[k].id, kind, notes, rows[k].name, error, count))
                    ++res.Filled;
            }
            if (cancelPending()) res.Cancelled = true;
        }
    }

    // The closing message.
    const QString done = QString::number(res.Done);
    // A cancel takes precedence over a failed section. The success message is shown only when
    // there is an Info hook.
    if (res.Cancelled) {
        cancelledMessage(res.Done);
    } else if (!res.FailedSection.isEmpty()) {
        if (h.Warn)
            h.Warn(QStringLiteral("El contenido se ha interrumpido en la seccion ") + quoted(res.FailedSection) +
                   QStringLiteral(".") + kCrLf + kCrLf + QStringLiteral("Se han generado ") + done +
                   QStringLiteral(" secciones y el indice esta completo.") + kCrLf + kCrLf +
                   QStringLiteral("Vuelve a usar \"Rellena desde OpenAI\" para continuar por donde se ha quedado."));
    } else if (h.Info) {
        // The structured count is mentioned only when at least one such section was filled.
        const QString extra = res.Filled > 0 ? kCrLf + QStringLiteral("Ademas se han rellenado ") +
                                                   QString::number(res.Filled) +
                                                   QStringLiteral(" secciones de requisitos, casos de uso o glosario.")
                                             : QString();
        const QString closing = kCrLf + kCrLf +
                                QStringLiteral("Usa \"Regenerar todo el proyecto\" para recalcular indices y numeros de pagina.");
        // The wording depends on whether the run resumed an existing project or built a new one.
        h.Info(res.Resumed
                   ? QStringLiteral("Generacion reanudada: ") + done + QStringLiteral(" secciones completadas.") + extra +
                         closing
                   : QStringLiteral("Documento generado: ") + done + QStringLiteral(" secciones.") + extra + closing);
    }
    return res;
}

} // namespace AICore
