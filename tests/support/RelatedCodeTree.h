#pragma once
// A small source tree for the code a section is about: a unit of windows with
// its include file of method bodies, a short-named graphics unit, a unit of
// colours, a unit of 27 classes too long for a prompt, ten small units that
// sort first, and a large generated binding unit whose many declarations
// contain common words (texto, color, menu, error, base, version...). Beside
// them: a second include file of the windows unit, named otherwise, and a
// third one longer than a prompt; a test
// unit of one-letter routines; a binding of "suggestion" functions; a unit
// whose type names hold Spanish words in their middle ("Singles", "Selector");
// and a printing unit with an accented name ("impresión") whose members bear
// ordinary words (Version, Index, Page, Numero).
#include "support/AssistLargeIndex.h"

namespace RelatedCode {

inline QString bindingUnit() {
    static const char* const words[] = {"texto", "color", "menu",   "error",    "base",
                                        "version", "resume", "describe", "text", "ventana"};
    QString s = "unit gtk3;\ninterface\nuses gl;\ntype\n";
    for (const char* w : words)
        for (int k = 0; k < 5; ++k) s += QString("  TGtk_%1_info%2 = record\n    Valor: Integer;\n  end;\n").arg(w).arg(k);
    for (const char* w : words)
        for (int k = 0; k < 40; ++k)
            s += QString("function gtk_%1_get_%2(widget: PGtkWidget; flags: guint): gint; cdecl;\n").arg(w).arg(k);
    return s + "implementation\nend.\n";
}

inline QString suggestionUnit() {
    QString s = "unit gtk3entry;\ninterface\ntype\n  TGtkEntrySuggestion = record\n    Texto: PChar;\n  end;\n";
    for (int k = 0; k < 40; ++k)
        s += QString("function gtk_entry_get_suggestion_%1(entry: PGtkEntry; flags: guint): gint; cdecl;\n").arg(k);
    return s + "implementation\nend.\n";
}

inline QString controlsUnit() {
    QString s = "unit controles;\ninterface\ntype\n";
    for (int c = 1; c <= 27; ++c) {
        s += QString("  TControl%1 = class(TObject)\n  public\n").arg(c, 2, 10, QChar('0'));
        for (int m = 1; m <= 10; ++m)
            s += QString("    procedure Accion%1_%2(const aValor: string; aIndice: Integer);\n")
                     .arg(c, 2, 10, QChar('0'))
                     .arg(m, 2, 10, QChar('0'));
        s += "  end;\n";
    }
    return s + "implementation\nend.\n";
}

// An include file of many method bodies of the windows unit, longer than a prompt.
inline QString longIncludeFile() {
    QString s;
    for (int k = 1; k <= 300; ++k)
        s += QString("procedure TVentanaBase.Paso%1(aValor: Integer; const aTexto: string);\nbegin\nend;\n")
                 .arg(k, 3, 10, QChar('0'));
    return s;
}

inline bool writeTree(const QString& root) {
    using AssistFixture::write;
    for (int i = 0; i < 10; ++i) {
        const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
        QString s = QString("unit a%1;\ninterface\ntype\n  TCpu%1 = class(TObject)\n  public\n").arg(n);
        for (int k = 1; k <= 10; ++k)
            s += QString("    procedure AllocateRegisterPair%1(aFirst, aSecond: TRegister; aSize: TCgSize);\n").arg(k);
        s += "  end;\nimplementation\nend.\n";
        if (!write(root + "/cpu/a" + n + ".pas", s)) return false;
    }
    return write(root + "/ui/ventanas.pp",
                 "unit ventanas;\ninterface\nuses Classes, gl;\ntype\n"
                 "  TVentanaBase = class(TObject)\n"
                 "  private\n"
                 "    FAncho: Integer;\n"
                 "  public\n"
                 "    constructor Create(const aTitulo: string);\n"
                 "    procedure Dibuja(aCanvas: TCanvas);\n"
                 "    function Titulo: string;\n"
                 "    property Ancho: Integer read FAncho;\n"
                 "  end;\n"
                 "  TVentanaDialogo = class(TVentanaBase)\n"
                 "  public\n"
                 "    procedure Muestra;\n"
                 "  end;\n"
                 "function CreaVentana(const aTitulo: string): TVentanaBase;\n"
                 "implementation\n"
                 "{$I ventanas.inc}{$I dialogo.inc}\n"
                 "function CreaVentana(const aTitulo: string): TVentanaBase;\n"
                 "begin\n  Result := TVentanaBase.Create(aTitulo);\nend;\n"
                 "end.\n") &&
           write(root + "/ui/ventanas.inc",
                 "constructor TVentanaBase.Create(const aTitulo: string);\nbegin\nend;\n"
                 "procedure TVentanaBase.Dibuja(aCanvas: TCanvas);\nbegin\nend;\n"
                 "function TVentanaBase.Titulo: string;\nbegin\n  Result := '';\nend;\n") &&
           write(root + "/gfx/gl.pas",
                 "unit gl;\ninterface\ntype\n  GLenum = Cardinal;\n"
                 "  TGLContext = class(TObject)\n  public\n    procedure MakeCurrent;\n    procedure SwapBuffers;\n  end;\n"
                 "procedure glBegin(mode: GLenum); cdecl;\nprocedure glEnd; cdecl;\nfunction glGetError: GLenum; cdecl;\n"
                 "implementation\nprocedure glBegin(mode: GLenum); begin end;\nprocedure glEnd; begin end;\n"
                 "function glGetError: GLenum; begin Result := 0; end;\nend.\n") &&
           write(root + "/ui/colores.pas",
                 "unit colores;\ninterface\ntype\n  TPaleta = class(TObject)\n  public\n"
                 "    function ColorDeFondo: Integer;\n    procedure CambiaColor(aColor: Integer);\n"
                 "    property gl: Integer read FGl;\n  end;\n"
                 "implementation\nend.\n") &&
           write(root + "/ui/dialogo.inc", "procedure TVentanaDialogo.Muestra;\nbegin\nend;\n") &&
           write(root + "/ui/pasos.inc", longIncludeFile()) &&
           write(root + "/test/pruebas.pas",
                 "unit pruebas;\ninterface\nprocedure c(aValor: Integer);\nprocedure l(const aTexto: string);\n"
                 "implementation\nprocedure c(aValor: Integer); begin end;\n"
                 "procedure l(const aTexto: string); begin end;\nend.\n") &&
           write(root + "/bind/gtk3entry.pas", suggestionUnit()) &&
           write(root + "/gfx/vectores.pas",
                 "unit vectores;\ninterface\ntype\n"
                 "  TVectorSingles = class(TObject)\n  public\n    procedure Normaliza;\n  end;\n"
                 "  TColorSelector = class(TObject)\n  public\n    procedure Elige;\n  end;\n"
                 "implementation\nend.\n") &&
           write(root + "/gfx/impresion.pas",
                 "unit impresion;\ninterface\ntype\n"
                 "  TInfoTrabajo = record\n    Version: Integer;\n    Index: Integer;\n    Page: Integer;\n  end;\n"
                 "  TTrabajo = class(TObject)\n  public\n    function Version: string;\n"
                 "    function Index(aPage: Integer): Integer;\n    property Page: Integer read FPage;\n"
                 "    property Numero: Integer read FNumero;\n  end;\n"
                 "  TCamaraFoto = class(TObject)\n  public\n    procedure Dispara;\n  end;\n"
                 "function ClientRect(aTrabajo: TTrabajo): TRect;\n"
                 "function ReinicioCola(aTrabajo: TTrabajo): Boolean;\n"
                 "implementation\nend.\n") &&
           write(root + "/ui/controles.pas", controlsUnit()) && write(root + "/bind/gtk3.pas", bindingUnit());
}

} // namespace RelatedCode
