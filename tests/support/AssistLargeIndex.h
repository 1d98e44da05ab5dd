#pragma once
// Source folders for the assistant's tests, written into a temporary folder:
// a project larger than a prompt's budget, in the shape of real Free Pascal
// trees (many per-processor units sorting first, the same unit in several
// folders, unit names in mixed letter case), and one large unit whose main
// classes come after helper classes with many members.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace AssistFixture {

inline bool write(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// The large unit fcl/inifiles.pp: three helper classes of 15 public methods
// each, then TCustomIniFile (with the private field FValueHash) and TIniFile,
// an interface routine, and a routine local to the implementation.
inline QString iniFilesUnit() {
    QString s = "unit IniFiles;\n\ninterface\n\nuses Classes, SysUtils, contnrs;\n\ntype\n";
    for (const char* h : {"TStringHash", "THashedStringList", "TIniFileKey"}) {
        s += QString("  %1 = class(TObject)\n  public\n").arg(h);
        for (int k = 1; k <= 15; ++k)
            s += QString("    procedure %1Operation%2(const aKey: string; aValue: Integer);\n").arg(h).arg(k);
        s += "  end;\n\n";
    }
    s += "  TCustomIniFile = class(TObject)\n"
         "  private\n"
         "    FValueHash: TFPHashList;\n"
         "    FFileName: string;\n"
         "  public\n"
         "    constructor Create(const AFileName: string);\n"
         "    function ReadString(const Section, Ident, Default: string): string;\n"
         "    procedure WriteString(const Section, Ident, Value: string);\n"
         "    property FileName: string read FFileName;\n"
         "  end;\n\n"
         "  TIniFile = class(TCustomIniFile)\n"
         "  public\n"
         "    procedure UpdateFile;\n"
         "  end;\n\n"
         "function IniQuote(const S: string): string;\n\n"
         "implementation\n\n"
         "procedure SkipBlanks(var P: PChar);\n"
         "begin\n"
         "end;\n\n"
         "function IniQuote(const S: string): string;\n"
         "begin\n"
         "  Result := S;\n"
         "end;\n\n"
         "end.\n";
    return s;
}

// Writes the tree under root: 40 units aarch64/a00.pas ... (each a class of
// ten long methods, far more than 12,000 characters together), a copy of
// two of them under x86/ (one with its name in other letter case), units
// named zeta and Beta, and fcl/inifiles.pp.
inline bool writeLargeTree(const QString& root) {
    for (int i = 0; i < 40; ++i) {
        const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
        QString s = QString("unit a%1;\ninterface\ntype\n  TCpuRegisters%1 = class(TObject)\n  public\n").arg(n);
        for (int k = 1; k <= 10; ++k)
            s += QString("    procedure AllocateRegisterPair%1(aFirst, aSecond: TRegister; aSize: TCgSize);\n").arg(k);
        s += "  end;\nimplementation\nend.\n";
        if (!write(root + "/aarch64/a" + n + ".pas", s)) return false;
        if (i < 2) {
            if (i == 1) s.replace("unit a01;", "unit A01;");
            if (!write(root + "/x86/a" + n + ".pas", s)) return false;
        }
    }
    return write(root + "/misc/zeta.pas", "unit zeta;\ninterface\nimplementation\nend.\n") &&
           write(root + "/misc/Beta.pas", "unit Beta;\ninterface\nimplementation\nend.\n") &&
           write(root + "/fcl/inifiles.pp", iniFilesUnit());
}

} // namespace AssistFixture
