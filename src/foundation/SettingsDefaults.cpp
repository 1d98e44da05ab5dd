/*
 * Builds the default JSON objects of the settings columns; SetOp, SetPro, SetCode and SetDraw each
 * return a fresh object on every call. SetCode also adds one style object per highlighter
 * attribute name. It takes the colours and the bold or italic flags from the table built by
 * attributeLooks, and it falls back to no colour and plain text for names the table lacks.
 */
#include "foundation/SettingsDefaults.h"

#include "foundation/UTypes.h"

#include <QHash>

namespace SettingsDefaults {

// Program options: the settings version, a window size of 1024 by 768, language code 0 and
// plantuml.url set to kPlantUmlUrl.
JsonValue SetOp() {
    JsonValue o = JsonValue::object();
    o["version"] = 1;
    o["width"] = 1024;
    o["height"] = 768;
    o["lngCode"] = 0;
    o["plantuml"] = JsonValue::object();
    o["plantuml"]["url"] = kPlantUmlUrl;
    return o;
}

// Project texts: the label and number formats of functional and non-functional requirements, the
// words for figures, tables and pages, and the page separator.
JsonValue SetPro() {
    JsonValue o = JsonValue::object();
    o["formatReqF"] = "RF-{00}";
    o["formatReqNF"] = "RNF-{00}";
    o["formatNumReqF"] = "00";
    o["formatNumReqNF"] = "00";
    o["symFigure"] = "Fig.";
    o["symTable"] = "Table";
    o["symPages"] = "Page";
    o["symSepPages"] = "-";
    return o;
}

// Built once, on the first call, and returned by reference; SetCode writes the attributes in this
// order.
const QStringList& HighlighterAttributes() {
    static const QStringList names = {
        "And", "area-a-identifier", "assembler", "atrules", "AttributeName", "AttributeValue", "basictypes",
        "booleanvalue", "Brace", "brackets", "cdata-section", "colorvalue", "ConditionalComment",
        "ConsoleOutput", "ControlSequence", "character", "comment", "datatype", "debugginglines",
        "DefaultPackage", "DelimitedIdentifier", "Direc", "DocString", "DocType", "Document", "Element",
        "EntityRef", "Error", "event", "Exception", "float", "function", "hexadecimal", "identifier",
        "important", "Indicator", "Invalid", "Key", "lace", "mathmode", "namespaceattributename",
        "namespaceattributevalue", "NonKey", "nonreservedkeyword", "number", "octal", "Operator",
        "operatorandsymbols", "PLSQL", "pragma", "predefined", "preprocessor", "ProcessingInstruction",
        "procname", "property", "reservedword", "resultvalue", "Selector", "section", "sequencenumberarea",
        "space", "SpecVar", "sqlplus-command", "string", "symbol", "system", "tablename", "tagarea",
        "template", "text", "Type", "UndefKey", "undefinedproperty", "value", "variable"};
    return names;
}

namespace {
// Look of one highlighter attribute. The default is no foreground or background colour (kNoColor)
// and neither bold nor italic.
struct AttrLook {
    qint64 fcolor = kNoColor;
    qint64 bcolor = kNoColor;
    bool bold = false;
    bool italic = false;
};

// Maps attribute names to looks. The braced values are, in order, foreground colour, background
// colour, bold and italic. Because QHash::insert replaces, a name given to two puts would keep the
// later look.
QHash<QString, AttrLook> attributeLooks() {
    QHash<QString, AttrLook> m;
    auto put = [&m](std::initializer_list<const char*> names, AttrLook look) {
        for (const char* n : names) m.insert(QString::fromLatin1(n), look);
    };
    // ProcessingInstruction is the only attribute given a background colour.
    put({"ProcessingInstruction"}, {kNoColor, 16711680, false, false});
    put({"ConditionalComment", "ConsoleOutput", "Document", "Exception"}, {kNoColor, kNoColor, false, true});
    put({"datatype", "DefaultPackage", "function", "Key", "PLSQL", "pragma", "property", "reservedword",
         "section", "sqlplus-command", "system", "variable"},
        {kNoColor, kNoColor, true, false});
    put({"Selector", "undefinedproperty"}, {16711808, kNoColor, true, false});
    put({"value"}, {16744448, kNoColor, false, false});
    put({"float"}, {16711680, kNoColor, false, false});
    put({"DocType"}, {16711680, kNoColor, false, true});
    put({"basictypes", "ControlSequence", "EntityRef"}, {16711680, kNoColor, true, false});
    put({"debugginglines", "sequencenumberarea"}, {8421504, kNoColor, false, false});
    put({"string"}, {8421504, kNoColor, false, true});
    put({"booleanvalue"}, {32768, kNoColor, false, false});
    put({"AttributeName", "preprocessor", "tagarea"}, {128, kNoColor, false, false});
    put({"Element"}, {128, kNoColor, true, false});
    put({"AttributeValue", "lace", "NonKey"}, {8388608, kNoColor, true, false});
    put({"cdata-section"}, {32896, kNoColor, false, true});
    put({"mathmode", "operatorandsymbols"}, {32896, kNoColor, true, false});
    put({"resultvalue"}, {8388736, kNoColor, true, false});
    put({"Error"}, {255, kNoColor, false, false});
    put({"Brace", "important", "Indicator", "namespaceattributevalue", "predefined", "UndefKey"},
        {255, kNoColor, true, false});
    put({"atrules"}, {8421376, kNoColor, false, false});
    put({"DocString"}, {8421376, kNoColor, false, true});
    put({"area-a-identifier"}, {8421376, kNoColor, true, false});
    return m;
}
} // namespace

JsonValue SetCode() {
    JsonValue o = JsonValue::object();
    // The editor's nested groups (Options, IndentGuides, Font, and Gutter with its TrackChanges)
    // are written through operator[] on this reference, and each level is built the first time it
    // is named.
    JsonValue& ed = o["Editor"];
    ed["version"] = 1;
    ed["color"] = -16777211;
    ed["insertMode"] = true;
    ed["Options"]["tabIndent"] = true;
    ed["Options"]["autoIndent"] = true;
    ed["Options"]["showSpecialChars"] = false;
    ed["activeLineColor"] = kNoColor;
    ed["selColorBack"] = -16777203;
    ed["selColorFore"] = -16777202;
    ed["selFillWholeLine"] = true;
    ed["selAlpha"] = 0.4;
    ed["rightEdge"] = 80;
    ed["rightEdgeColor"] = 12632256;
    ed["tabWidth"] = 8;
    ed["IndentGuides"]["color"] = 10789024;
    ed["IndentGuides"]["style"] = 1;
    ed["IndentGuides"]["visible"] = true;
    ed["Font"]["color"] = -16777208;
    ed["Font"]["size"] = 10;
    ed["Font"]["Style"]["bold"] = false;
    ed["Font"]["Style"]["italic"] = false;
    ed["Font"]["Style"]["underline"] = false;
    ed["Font"]["Style"]["strikeout"] = false;
    ed["Font"]["name"] = "Consolas";
    JsonValue& g = ed["Gutter"];
    g["autosize"] = true;
    g["showLineNumbers"] = true;
    g["borderColor"] = -16777211;
    g["color"] = -16777201;
    g["visible"] = true;
    g["useFontStyle"] = true;
    g["TrackChanges"]["visible"] = false;
    g["TrackChanges"]["modifiedColor"] = 57343;
    g["TrackChanges"]["originalColor"] = 16737843;
    g["TrackChanges"]["savedColor"] = 3385907;
    g["TrackChanges"]["saveModifiedColor"] = 42495;
    g["TrackChanges"]["width"] = 4;
    // The chat service settings sit beside Editor at the top level: kOpenAIChatUrl as url,
    // temperature 0.2 and model 2.
    o["chatGPT"]["url"] = kOpenAIChatUrl;
    o["chatGPT"]["key"] = "";
    o["chatGPT"]["temp"] = 0.2;
    o["chatGPT"]["model"] = 2;
    // The look table is built on the first call only and is shared by later calls.
    static const QHash<QString, AttrLook> looks = attributeLooks();
    for (const QString& name : HighlighterAttributes()) {
        // A name missing from the table, such as And or comment, gets a default AttrLook: no
        // colours and plain text.
        const AttrLook look = looks.value(name);
        JsonValue a = JsonValue::object();
        a["fcolor"] = look.fcolor;
        a["bcolor"] = look.bcolor;
        a["bold"] = look.bold;
        a["italic"] = look.italic;
        a["underline"] = false;
        a["strikeout"] = false;
        // Each attribute becomes its own top-level key of the object, next to Editor and chatGPT;
        // underline and strikeout are always false.
        o[name.toStdString()] = std::move(a);
    }
    return o;
}

// Drawing settings: a snap grid that is hidden and inactive, with an 8 by 8 cell and a pen 1 wide.
// The two rulers, LeftRuler and TopRuler, get the same hidden defaults.
JsonValue SetDraw() {
    JsonValue o = JsonValue::object();
    o["version"] = 1;
    o["HandlesStyle"] = 0;
    JsonValue& sg = o["SnapGrid"];
    sg["active"] = false;
    sg["force"] = false;
    sg["Pen"]["color"] = 0;
    sg["Pen"]["style"] = 0;
    sg["Pen"]["width"] = 1;
    sg["sizex"] = 8.0;
    sg["sizey"] = 8.0;
    sg["snaptoruler"] = false;
    sg["style"] = 0;
    sg["visible"] = false;
    for (const char* ruler : {"LeftRuler", "TopRuler"}) {
        JsonValue& r = o[ruler];
        r["visible"] = false;
        r["color"] = 16777215;
        r["tickcolor"] = 0;
        r["gridcolor"] = 0;
    }
    return o;
}

} // namespace SettingsDefaults
