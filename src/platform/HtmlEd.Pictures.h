#pragma once
// The pictures of the HTML editor's page are shown under addresses that name
// the version of their file (its identity, size and times). The web engine
// keeps what it loaded under an address for as long as it runs, in every view;
// a file written again thus gets a new address and is read from disk, while
// an unchanged one keeps its address and the engine's copy. The page maps the
// shown addresses back: the stored text keeps the addresses it was given.
//
// The folders and files of the pictures shown are watched: a picture written
// while it is shown is announced, so that the page shows it again.
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

class HtmlEdPictures : public QObject {
    Q_OBJECT
public:
    explicit HtmlEdPictures(QObject* parent = nullptr);

    // The src values of the img elements of an HTML text, character
    // references read, in text order (repeats included).
    static QStringList ImageSources(const QString& html);
    // The address under which the page shows the file a stored address
    // points to (relative addresses count from "/", as in the page); empty
    // when it points to no local file that exists.
    static QString ShownAddress(const QString& stored);

    // Forgets the pictures of the former text.
    void clear();
    // Remembers stored addresses and gives {stored: shown} for those whose file exists.
    QJsonObject learn(const QStringList& stored);
    // The remembered pictures whose file changed since they were last given,
    // as {stored: shown}; a picture whose file is gone is left as shown.
    QJsonObject changed();

signals:
    // A watched folder or file changed (once per burst of changes): see changed().
    void filesChanged();

private:
    void watch();

    QHash<QString, QString> m_shown; // stored address -> address shown for it ("" while its file is missing)
    QHash<QString, QString> m_files; // stored address -> its file
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};
