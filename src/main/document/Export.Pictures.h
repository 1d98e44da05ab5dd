#pragma once
// The pictures an exported file carries with it (the Markdown files and the
// HTML document alike): each local picture file it names is copied once into
// the export's picture folder, under a free name, when it lies in a folder the
// export may read (the project's folder and the program's picture folders); a
// picture anywhere else is left out. Drawings made for the export (inline SVG,
// formulas) are written into the same folder. What goes wrong is added to the
// warnings for the user and does not stop the export. The files are written
// without waiting for the disk after each one: the export makes them durable
// together (Sync) before it writes its own file.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TExportPictures {
public:
    // baseFolder: the folder of relative picture paths (the project's
    // folder); its pictures may be copied. destFolder: the folder the pictures
    // are copied into; empty: none are copied. copied: the pictures copied so
    // far, lower-case file name in destFolder -> source path (or the key of a
    // written drawing); shared by every part of one export. warnings: for the
    // user. Neither is owned.
    TExportPictures(const QString& baseFolder, const QString& destFolder, QHash<QString, QString>& copied,
                    QStringList& warnings);

    // Further folders whose pictures may be copied (the program's image and
    // drawing folders).
    void SetAllowedFolders(const QStringList& folders);
    const QString& BaseFolder() const { return m_base; }
    const QString& DestFolder() const { return m_dest; }

    enum class TKind {
        Address,   // a web, data or protocol-relative address: kept as it is (name: the address)
        Copied,    // a local picture in the picture folder (name: its name there); without a
                   // picture folder nothing is copied and name is the file's name
        NotCopied, // a local picture that is missing or could not be copied (warned; name: its file name)
        LeftOut    // no file name, or a file outside the allowed folders (warned): not to be named
    };
    struct TPlaced {
        TKind kind = TKind::LeftOut;
        QString name;
    };
    // Where the picture that src names (an address, a file address, or a
    // path: absolute, or relative to the base folder; "\" read as "/") goes.
    TPlaced Place(const QString& src);

    // Writes bytes into the picture folder under name, or under a free name
    // made from it when name holds another picture, unless key was written
    // already. Returns the name written (or found); empty when the file could
    // not be written, with the reason in failure.
    QString Write(const QString& name, const QString& key, const QByteArray& bytes, QString& failure);

    // Makes the files written so far durable (one sync of the picture
    // folder's disk); false with the reason in failure.
    bool Sync(QString* failure = nullptr);

    // How many files were written into the picture folder.
    int Written() const { return m_written; }
    // Why the picture folder took no more files (a full disk, no permission):
    // empty while it takes them. Once set, no further picture is copied.
    const QString& FolderFailure() const { return m_folderFailure; }

private:
    bool Allowed(const QString& path) const;
    QString Copy(const QString& name, const QString& key, const std::function<QString(const QString&)>& write);

    struct TRoot {
        QString written; // the folder, cleaned, with "/" after it
        QString real;    // the folder with its links resolved, with "/" after it ("/" alone when missing)
    };

    QString m_base;
    QString m_dest;
    QStringList m_allowed;
    std::vector<TRoot> m_roots;
    QHash<QString, QString>& m_copied;
    QStringList& m_warnings;
    bool m_folderMade = false;
    int m_written = 0; // files written into the picture folder
    QString m_folderFailure;
};
