#pragma once
// Types shared by the whole program: pages, language entries and the global
// options record.
#include "platform/Json.h"

#include <QString>

enum TPantalla { paAll, paHome, paProjects, paDiagram, paCode };

struct TLng {
    QString aCaption;
    QString aHint;
};

// Colour values in the settings: 0x00BBGGRR, system colour n as 0xFF000000 + n,
// kNoColor for none; stored as signed 32-bit numbers.
constexpr qint64 kNoColor = 536870911;

struct TOpciones {
    // Folders, each ending with "/".
    QString pathData, pathDB, pathLng, pathImg, pathDraw, pathDrawSamples, pathDrawExport, pathCSVExport,
        pathProgram, pathPro;
    QString pathCurPro;
    QString custColors;
    TPantalla panActiva = paHome;
    JsonValue setOp = JsonValue::object();
    JsonValue setCode = JsonValue::object();
    JsonValue setDraw = JsonValue::object();
    JsonValue setPro = JsonValue::object();
    JsonValue setCurPro = JsonValue::object();
    QString lngFile;
    QString lngName;

    // The code of requirement number aNum; sTipo 1 = functional, other = non-functional.
    QString ReqFunc(int sTipo, int aNum) const;
    // Derives formatNumReqF / formatNumReqNF of setPro from the two formats.
    void AdjustFormatReq();
    void Reset();
    void ResetSetPro();
};

extern TOpciones Opciones;
