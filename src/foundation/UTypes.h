#pragma once
// Types shared by the whole program: pages, language entries and the global
// options record.
#include "platform/Json.h"

#include <QHash>
#include <QString>
#include <functional>

enum TPantalla { paAll, paHome, paProjects, paDiagram, paCode };

struct TLng {
    QString aCaption;
    QString aHint;
};

// The texts of the language file by id. A copy shares the texts (it is cheap)
// and keeps them as they are when the language is loaded again.
using TLngDictionary = QHash<QString, TLng>;
// The caption of id in texts; the id itself when texts lack it.
QString LngText(const TLngDictionary& texts, const QString& id);

// One tagged element id found in section HTML (TUtils::GetIdTag).
struct TIdTag {
    int aID = 0;
    QString aTag;
};

// One heading found in section HTML (TUtils::GetDataTag).
struct TDataTOC {
    bool aFind = false;
    QString aType, aTitle, aID;
};

// One heading of section text as TUtils::FindHeadings finds it, with the
// position (counted from 1) just past its closing tag.
struct THeadingAt {
    TDataTOC heading;
    int next = 0;
};

// Row records of the lists and editors. Dates are day counts (see Formats.h).
struct TTPro {
    int Id = 0;
    qint16 State = 0;
    int IdCat = 0;
    QString Codigo, Titulo, Catego, Version;
    double FechaCrea = 0, FechaModi = 0;
};

struct TTCode {
    int Id = 0, IdCat = 0;
    qint16 TipoCode = 0;
    QString Titulo, Catego, Url;
    double Fecha = 0;
};

struct TTData {
    int Id = 0, IdCat = 0;
    QString Titulo, Catego;
    double Fecha = 0;
};

struct TTSec {
    int Id = 0, IdParent = 0;
    qint16 Pos = 0, Tipo = 0, State = 0;
    QString Titulo;
    double FechaMod = 0;
};

struct TTReq {
    int Id = 0;
    qint16 Pos = 0;
    QString Code, Title, Descrip;
};

struct TTGanttAc {
    qint16 Level = 0;
    int Id = 0, IdLink = 0, IdTask = 0;
    qint16 Pos = 0;
    double Desde = 0, Hasta = 0;
    qint16 Persons = 0;
    double Hours = 0;
    QString Name, Descrip;
    qint32 Color = 0; // colour value 0x00BBGGRR
};

// Notification of the use-case diagram query: aTipo 0 before leaving a row,
// 1 after reaching a row, 2 before inserting, 3 after opening; aValue the row id.
using TCambioRegistro = std::function<void(qint16 aTipo, int aValue)>;

// Kinds of paragraph style: 0 and 2 style HTML elements, the others classes.
enum TPrStyles { psBase, psBaseDef, psHead, psTOC, psUser, psHeadFR, psTextFR, psGlossary };

// Colour values in the settings: 0x00BBGGRR, system colour n as 0xFF000000 + n,
// kNoColor for none; stored as signed 32-bit numbers.
constexpr qint64 kNoColor = 536870911;

struct TOpciones {
    // Folders, each ending with "/".
    QString pathData, pathDB, pathLng, pathImg, pathDraw, pathDrawSamples, pathDrawExport, pathCSVExport,
        pathProgram, pathPro;
    QString custColors;
    TPantalla panActiva = paHome;
    JsonValue setOp = JsonValue::object();
    JsonValue setCode = JsonValue::object();
    JsonValue setDraw = JsonValue::object();
    JsonValue setPro = JsonValue::object();
    QString lngFile;
    QString lngName;

    // The code of requirement number aNum with the formats of setPro (ReqCode).
    QString ReqFunc(int sTipo, int aNum) const;
    // AdjustFormatReq of setPro.
    void AdjustFormatReq();
    void Reset();
};

extern TOpciones Opciones;

// The code of requirement number aNum with the requirement formats of the
// application's project defaults setPro; sTipo 1 = functional, other =
// non-functional.
QString ReqCode(const JsonValue& setPro, int sTipo, int aNum);
// Derives formatNumReqF / formatNumReqNF of setPro from the two formats.
void AdjustFormatReq(JsonValue& setPro);
