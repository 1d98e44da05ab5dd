/*
 * Builds the request for one kind of structured item (functional or non-functional requirements,
 * use cases or glossary terms), reads the model's JSON answer into a TResultadoEstructurada, and
 * writes those records into the project database. The intended path is Prompt, then the caller's
 * request to the model, then Parsea, then Guarda. Parsea accepts Spanish and English key names and
 * finds the item list at the root or under a key, so slightly different answers still produce
 * records. Guarda appends after the highest stored position in the section, inside one
 * transaction, and nothing in it runs unless Parsea reported Ok.
 */
#include "assistant/AI.Structured.h"

#include "platform/Formats.h"
#include "platform/Json.h"
#include "platform/Sqlite.h"

#include <exception>
#include <initializer_list>

namespace {
using Keys = std::initializer_list<const char*>;

// The first n characters of a text, never splitting a surrogate pair.
QString leftChars(const QString& s, int n) {
    // Backing off one unit when the last kept unit is a high surrogate means, for n = 80 with a
    // pair at units 79–80, only 79 units are returned instead of half a character.
    if (s.size() <= n) return s;
    int cut = n;
    if (cut > 0 && s.at(cut - 1).isHighSurrogate()) --cut;
    return s.left(cut);
}

// The trimmed text of the first key whose value is not blank.
QString FirstNonEmptyKey(const JsonValue& obj, Keys keys) {
    // A non-object, a missing key and a blank value all give an empty string, which the readers
    // treat as "absent"; {"titulo": " ", "title": "X"} yields "X" because blank values fall
    // through to the next key.
    if (!obj.is_object()) return {};
    for (const char* k : keys) {
        auto it = obj.find(k);
        if (it == obj.end()) continue;
        const QString v = Json::asStr(*it).trimmed();
        if (!v.isEmpty()) return v;
    }
    return {};
}

// The list of items: an array itself, or the array member of an object under
// the first key present, or its only array member.
const JsonValue* FindItemsArray(const JsonValue& value, Keys keys) {
    // A bare array is used as is; otherwise the listed keys are tried in order, and failing those,
    // the one array member of the object. {"datos": [...]} is accepted, while an object with two
    // unlisted arrays gives nullptr.
    if (value.is_array()) return &value;
    if (!value.is_object()) return nullptr;
    for (const char* k : keys) {
        auto it = value.find(k);
        if (it != value.end() && it->is_array()) return &*it;
    }
    const JsonValue* only = nullptr;
    int arrays = 0;
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it->is_array()) {
            ++arrays;
            only = &*it;
        }
    return arrays == 1 ? only : nullptr;
}

// Shared by both requirement prompts so they ask for the same JSON shape that readRequirements
// expects.
const QString kResponde = QStringLiteral("Responde SOLO con este JSON, sin texto alrededor:\n");
const QString kReqJson =
    QStringLiteral("{\"requisitos\": [{\"titulo\": \"...\", \"descripcion\": \"...\"}]}\n");

// Entries that are not objects or have no title are skipped; an empty description is kept.
void readRequirements(const JsonValue& list, TResultadoEstructurada& r) {
    for (const JsonValue& e : list) {
        if (!e.is_object()) continue;
        TRequisitoGen q;
        q.Titulo = FirstNonEmptyKey(e, {"titulo", "title", "nombre", "name"});
        if (q.Titulo.isEmpty()) continue;
        q.Descripcion = FirstNonEmptyKey(e, {"descripcion", "description", "detalle", "texto", "text"});
        r.Requisitos.append(q);
    }
}

// A case without a name is dropped; precondition, description and postcondition may stay empty.
void readUseCases(const JsonValue& list, TResultadoEstructurada& r) {
    for (const JsonValue& e : list) {
        if (!e.is_object()) continue;
        TCasoUsoGen c;
        c.Nombre = FirstNonEmptyKey(e, {"nombre", "name", "titulo", "title"});
        if (c.Nombre.isEmpty()) continue;
        c.Precondicion = FirstNonEmptyKey(e, {"precondicion", "precondition", "precond"});
        c.Descripcion = FirstNonEmptyKey(e, {"descripcion", "description", "flujo", "detalle"});
        c.Postcondicion = FirstNonEmptyKey(e, {"postcondicion", "postcondition", "postcond"});
        // Without a "pasos" or "steps" key, the case's only array member is taken as the steps,
        // through FindItemsArray's fallback.
        if (const JsonValue* steps = FindItemsArray(e, {"pasos", "steps"})) {
            for (const JsonValue& s : *steps) {
                TPasoUsoGen p;
                // A step may be an object with actor and action, or a plain value whose whole text
                // becomes the action with no actor; steps with no action are dropped.
                if (s.is_object()) {
                    p.Actor = FirstNonEmptyKey(s, {"actor", "quien", "who", "rol"});
                    p.Accion = FirstNonEmptyKey(s, {"accion", "action", "descripcion", "description", "texto"});
                } else {
                    p.Accion = Json::asStr(s).trimmed();
                }
                if (!p.Accion.isEmpty()) c.Pasos.append(p);
            }
        }
        // Exceptions, like steps, may be objects or plain values, and blank ones are dropped.
        if (const JsonValue* exceptions = FindItemsArray(e, {"excepciones", "exceptions", "alternativos"})) {
            for (const JsonValue& x : *exceptions) {
                const QString t = x.is_object()
                                      ? FirstNonEmptyKey(x, {"descripcion", "description", "texto", "text", "excepcion"})
                                      : Json::asStr(x).trimmed();
                if (!t.isEmpty()) c.Excepciones.append(t);
            }
        }
        r.Casos.append(c);
    }
}

// A term is kept only when both the word and the definition are non-blank.
void readTerms(const JsonValue& list, TResultadoEstructurada& r) {
    for (const JsonValue& e : list) {
        if (!e.is_object()) continue;
        TTerminoGen t;
        t.Palabra = FirstNonEmptyKey(e, {"palabra", "termino", "term", "word", "nombre", "name"});
        t.Definicion = FirstNonEmptyKey(e, {"definicion", "definition", "descripcion", "description", "texto"});
        if (!t.Palabra.isEmpty() && !t.Definicion.isEmpty()) r.Terminos.append(t);
    }
}

// MAX over no rows is NULL, so an empty section starts at 1; a highest stored position of 5 gives
// 6.
int nextPosition(SqlDatabase& db, const QString& sql) {
    const QVariant v = db.scalar(sql);
    return (v.isNull() ? 0 : v.toInt()) + 1;
}
} // namespace

// The return after the switch covers values outside the enumeration.
QString TAIEstructurada::NombreTipo(TTipoEstructurada aTipo) {
    switch (aTipo) {
    case esReqFuncional: return QStringLiteral("requisitos funcionales");
    case esReqNoFuncional: return QStringLiteral("requisitos no funcionales");
    case esCasosUso: return QStringLiteral("casos de uso");
    case esGlosario: return QStringLiteral("terminos del glosario");
    }
    return {};
}

QString TAIEstructurada::Prompt(TTipoEstructurada aTipo, const QString& aProyecto, const QString& aNotas,
                                const QString& aSeccion, const QString& aCodigo) {
    // Project name and section title always open the prompt; notes and code are added only when
    // they hold more than whitespace.
    QString p = QStringLiteral("Trabajas sobre la documentacion del proyecto de software \"") + aProyecto +
                QStringLiteral("\".\n") + QStringLiteral("Seccion: \"") + aSeccion + QStringLiteral("\".\n\n");
    if (!aNotas.trimmed().isEmpty()) p += QStringLiteral("Descripcion del proyecto:\n") + aNotas + QStringLiteral("\n\n");
    // The code summary is presented as the source of truth so the model derives behaviour from it
    // rather than inventing modules.
    if (!aCodigo.trimmed().isEmpty())
        p += QStringLiteral("Estructura real del codigo fuente. Es la fuente de verdad: deduce de aqui\n") +
             QStringLiteral("lo que el programa hace, y no inventes modulos ni funciones que no aparezcan.\n") +
             aCodigo + QStringLiteral("\n\n");
    // Each kind asks for a fixed JSON shape and a range of item counts; the numbers in the text
    // are requests to the model and are not checked by Parsea.
    switch (aTipo) {
    case esReqFuncional:
        p += QStringLiteral("Redacta los REQUISITOS FUNCIONALES del proyecto: que debe hacer el sistema.\n") + kResponde +
             kReqJson + QStringLiteral("Entre 8 y 20 requisitos. El titulo es una frase corta (maximo 80 caracteres).\n") +
             QStringLiteral("La descripcion explica el requisito en una o dos frases, en terminos verificables.\n") +
             QStringLiteral("No numeres los titulos: Murelo les asigna el codigo automaticamente.");
        break;
    case esReqNoFuncional:
        p += QStringLiteral("Redacta los REQUISITOS NO FUNCIONALES del proyecto: rendimiento, seguridad,\n") +
             QStringLiteral("usabilidad, mantenibilidad, compatibilidad, copias de seguridad y similares.\n") + kResponde +
             kReqJson + QStringLiteral("Entre 6 y 15 requisitos. El titulo es una frase corta (maximo 80 caracteres).\n") +
             QStringLiteral("La descripcion debe ser concreta y medible siempre que se pueda.\n") +
             QStringLiteral("No numeres los titulos: Murelo les asigna el codigo automaticamente.");
        break;
    case esCasosUso:
        p += QStringLiteral("Redacta los CASOS DE USO principales del proyecto.\n") + kResponde +
             QStringLiteral("{\"casos\": [{\"nombre\": \"...\", \"precondicion\": \"...\", \"descripcion\": \"...\",\n") +
             QStringLiteral(" \"postcondicion\": \"...\", \"pasos\": [{\"actor\": \"...\", \"accion\": \"...\"}],\n") +
             QStringLiteral(" \"excepciones\": [\"...\"]}]}\n") +
             QStringLiteral("Entre 4 y 10 casos de uso. En \"pasos\", \"actor\" es quien realiza la accion\n") +
             QStringLiteral("(por ejemplo Usuario o Sistema) y \"accion\" lo que hace, en una frase.\n") +
             QStringLiteral("En \"excepciones\", cada elemento describe un curso alternativo o de error.\n") +
             QStringLiteral("No numeres los nombres: Murelo les asigna el codigo automaticamente.");
        break;
    case esGlosario:
        p += QStringLiteral("Redacta el GLOSARIO del proyecto: los terminos que un lector necesita conocer.\n") +
             kResponde + QStringLiteral("{\"terminos\": [{\"palabra\": \"...\", \"definicion\": \"...\"}]}\n") +
             QStringLiteral("Entre 10 y 25 terminos, ordenados alfabeticamente.\n") +
             QStringLiteral("La palabra no debe pasar de 40 caracteres. La definicion es de una a tres frases.\n") +
             QStringLiteral("Incluye siglas y terminos propios del dominio, no vocabulario general.");
        break;
    }
    return p;
}

// Checks run in order: blank text, unparsable JSON, a scalar root, then the kind-specific list;
// each failure returns at once with Ok false.
TResultadoEstructurada TAIEstructurada::Parsea(TTipoEstructurada aTipo, const QString& aJson) {
    TResultadoEstructurada r;
    const QString t = aJson.trimmed();
    if (t.isEmpty()) {
        r.Error = QStringLiteral("La respuesta viene vacia.");
        return r;
    }
    JsonValue root;
    try {
        // Json::parse reports bad input by throwing, so the exception text is kept in the message.
        root = Json::parse(t);
    } catch (const std::exception& e) {
        r.Error = QStringLiteral("La respuesta no es un JSON valido: ") + QString::fromUtf8(e.what());
        return r;
    }
    // A scalar root such as 42 or "texto" parses but cannot hold a list.
    if (!root.is_object() && !root.is_array()) {
        r.Error = QStringLiteral("La respuesta no es un JSON valido.");
        return r;
    }
    // Reading can also throw on unexpected value types; the result is reset so no partly filled
    // lists survive with the error.
    try {
        switch (aTipo) {
        case esReqFuncional:
        case esReqNoFuncional:
            if (const JsonValue* list = FindItemsArray(root, {"requisitos", "requirements", "items", "lista"}))
                readRequirements(*list, r);
            else
                r.Error = QStringLiteral("La respuesta no trae una lista de requisitos.");
            break;
        case esCasosUso:
            if (const JsonValue* list =
                    FindItemsArray(root, {"casos", "casosdeuso", "usecases", "use_cases", "items", "lista"}))
                readUseCases(*list, r);
            else
                r.Error = QStringLiteral("La respuesta no trae una lista de casos de uso.");
            break;
        case esGlosario:
            if (const JsonValue* list =
                    FindItemsArray(root, {"terminos", "terms", "glosario", "glossary", "items", "lista"}))
                readTerms(*list, r);
            else
                r.Error = QStringLiteral("La respuesta no trae una lista de terminos.");
            break;
        }
    } catch (const std::exception& e) {
        r = TResultadoEstructurada();
        r.Error = QStringLiteral("La respuesta no es un JSON valido: ") + QString::fromUtf8(e.what());
        return r;
    }
    // Ok depends only on having at least one record; the generic message is set only when no
    // specific error was set earlier.
    r.Ok = r.Cuantos() > 0;
    if (!r.Ok && r.Error.isEmpty()) r.Error = QStringLiteral("La respuesta no trae ningun elemento utilizable.");
    return r;
}

// FormatFloat applies the number format to n, so "RF-{00}" with "00" and 7 gives "RF-07"; a
// pattern without "{00}" comes back unchanged.
QString TAIEstructurada::FormateaCodigo(const QString& aPatron, const QString& aFormatoNumero, int aNumero) {
    if (aPatron.isEmpty()) return QString::number(aNumero);
    if (aFormatoNumero.isEmpty()) return aPatron + QString::number(aNumero);
    QString code = aPatron;
    code.replace(QLatin1Char('{') + aFormatoNumero + QLatin1Char('}'), FormatFloat(aFormatoNumero, aNumero));
    return code;
}

int TAIEstructurada::Guarda(SqlDatabase* aConexion, TTipoEstructurada aTipo, int aIdProyecto, int aIdSeccion,
                            const TResultadoEstructurada& aDatos, const QString& aFormatoCodigo,
                            const QString& aFormatoNumero) {
    // A closed or missing connection, a section id of 0 or less, or an unsuccessful parse inserts
    // nothing and returns 0.
    if (!aConexion || !aConexion->isOpen() || aIdSeccion <= 0 || !aDatos.Ok) return 0;
    SqlDatabase& db = *aConexion;
    const QString section = QString::number(aIdSeccion);
    int count = 0;
    // Only the commit at the end keeps the rows; a throw before it leaves the transaction
    // uncommitted.
    SqlTransaction tx(db);
    switch (aTipo) {
    case esReqFuncional:
    case esReqNoFuncional: {
        // STYPE 1 is functional, 2 non-functional, and positions are counted per section and
        // STYPE, so each kind has its own numbering.
        const int stype = aTipo == esReqFuncional ? 1 : 2;
        int p = nextPosition(db, QStringLiteral("SELECT MAX(POSIT) FROM FUNCREQ WHERE IDSECTION = ") + section +
                                     QStringLiteral(" AND STYPE = ") + QString::number(stype));
        SqlStatement ins = db.prepare(QStringLiteral(
            "INSERT INTO FUNCREQ (IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP,DATEMOD) VALUES (:s,:t,:p,:c,:ti,:d,:f)"));
        for (const TRequisitoGen& q : aDatos.Requisitos) {
            // Each row resets the prepared statement before binding again, so one statement serves
            // the whole list.
            ins.reset();
            ins.bind(":s", aIdSeccion);
            ins.bind(":t", stype);
            ins.bind(":p", p);
            // The code follows the position, so with three requirements already stored the first
            // new one gets position 4 and, for example, "RF-04".
            ins.bind(":c", FormateaCodigo(aFormatoCodigo, aFormatoNumero, p));
            // 80 characters matches the title limit the prompt asks for.
            ins.bind(":ti", leftChars(q.Titulo, 80));
            ins.bind(":d", q.Descripcion);
            ins.bind(":f", Clock::nowDays());
            ins.run();
            ++p;
            ++count;
        }
        break;
    }
    case esCasosUso: {
        // Use-case positions are counted per section only.
        int p = nextPosition(db, QStringLiteral("SELECT MAX(POSIT) FROM USECASE WHERE IDSECTION = ") + section);
        SqlStatement insCase = db.prepare(
            QStringLiteral("INSERT INTO USECASE (IDSECTION,CODE,NAME,POSIT,VERS,PRECOND,DESCRIP,POSTCOND) VALUES "
                           "(:s,:c,:n,:p,:v,:pre,:d,:post)"));
        SqlStatement findActor =
            db.prepare(QStringLiteral("SELECT IDACTOR FROM ACTORS WHERE IDPROJECT = :p AND NAME = :n"));
        SqlStatement insActor = db.prepare(QStringLiteral("INSERT INTO ACTORS (IDPROJECT,NAME) VALUES (:p,:n)"));
        SqlStatement insStep = db.prepare(QStringLiteral(
            "INSERT INTO SEQUEUSCASE (IDUSECASE,IDACTOR,STEP,ACTION,DESCRIP) VALUES (:u,:a,:s,:ac,:d)"));
        SqlStatement insExc = db.prepare(
            QStringLiteral("INSERT INTO EXCEPUSCASE (IDUSECASE,STEP,OWNER,DESCRIP) VALUES (:u,:s,:o,:d)"));
        for (const TCasoUsoGen& c : aDatos.Casos) {
            insCase.reset();
            insCase.bind(":s", aIdSeccion);
            // Use-case codes ignore the caller's pattern: position 7 becomes "CU-007".
            insCase.bind(":c", QStringLiteral("CU-%1").arg(p, 3, 10, QLatin1Char('0')));
            insCase.bind(":n", leftChars(c.Nombre, 120));
            insCase.bind(":p", p);
            insCase.bind(":v", QStringLiteral("1.0"));
            insCase.bind(":pre", c.Precondicion);
            insCase.bind(":d", c.Descripcion);
            insCase.bind(":post", c.Postcondicion);
            insCase.run();
            // The row id is read right after the case insert, before any actor insert can change
            // last_insert_rowid, so steps and exceptions point to this case.
            const qint64 u = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
            int step = 1;
            for (const TPasoUsoGen& s : c.Pasos) {
                qint64 actor = 0;
                // The name is trimmed and cut to 50 characters before the lookup, so it matches
                // the form stored by insActor and repeated actors share one row.
                const QString name = leftChars(s.Actor.trimmed(), 50);
                if (!name.isEmpty()) {
                    findActor.reset();
                    findActor.bind(":p", aIdProyecto);
                    findActor.bind(":n", name);
                    // An existing actor of the project is reused; otherwise one is created. A step
                    // with no actor name keeps actor 0.
                    if (findActor.next()) {
                        actor = findActor.integer(0);
                    } else {
                        insActor.reset();
                        insActor.bind(":p", aIdProyecto);
                        insActor.bind(":n", name);
                        insActor.run();
                        actor = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
                    }
                    // Resetting after reading releases the lookup before the next step uses it.
                    findActor.reset();
                }
                insStep.reset();
                insStep.bind(":u", u);
                insStep.bind(":a", actor);
                // Steps are numbered from 1 within each case, in the order of the answer.
                insStep.bind(":s", step++);
                insStep.bind(":ac", s.Accion);
                insStep.bind(":d", QString(QLatin1String("")));
                insStep.run();
            }
            int number = 1;
            for (const QString& x : c.Excepciones) {
                insExc.reset();
                insExc.bind(":u", u);
                insExc.bind(":s", number++);
                // Exceptions are numbered from 1 per case, with OWNER 0.
                insExc.bind(":o", 0);
                insExc.bind(":d", x);
                insExc.run();
            }
            ++p;
            ++count;
        }
        break;
    }
    case esGlosario: {
        // Words already in the section are skipped; the check sees rows inserted earlier in this
        // transaction, so a word repeated in the answer is stored once.
        SqlStatement exists =
            db.prepare(QStringLiteral("SELECT COUNT(*) FROM GLOSSARY WHERE IDSECTION = :s AND WORD = :w"));
        SqlStatement ins = db.prepare(
            QStringLiteral("INSERT INTO GLOSSARY (IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES (:p,:s,:w,:d)"));
        for (const TTerminoGen& t : aDatos.Terminos) {
            // The word is cut to 40 characters before the check, so two words that only differ
            // past that length count as the same word.
            const QString w = leftChars(t.Palabra, 40);
            exists.reset();
            exists.bind(":s", aIdSeccion);
            exists.bind(":w", w);
            const qint64 n = exists.next() ? exists.integer(0) : 0;
            exists.reset();
            if (n >= 1) continue;
            ins.reset();
            ins.bind(":p", aIdProyecto);
            ins.bind(":s", aIdSeccion);
            ins.bind(":w", w);
            ins.bind(":d", t.Definicion);
            ins.run();
            ++count;
        }
        break;
    }
    }
    tx.commit();
    // The count covers requirement, use-case or glossary rows only; actors, steps and exceptions
    // are not counted.
    return count;
}
