#pragma once
// Database files of the benchmarks that time what the user meets at start:
// sections of the size a written project holds, and a file as it reads after
// a reboot (not in the system's page cache).
#include "platform/Sqlite.h"

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

// Fills the database with `sections` sections of some 19 KB of HTML, 1,000 to
// a project.
inline void AddSections(const QString& file, int sections) {
    SqlDatabase db;
    db.open(file);
    SqlTransaction tr(db);
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,IDTIPO,STATE,NAME,POSIT,PRINTTITLE,HTML,HEADSTYLE) "
        "VALUES (?,0,0,1,?,?,1,?,'h2')"));
    QString paragraph;
    for (int i = 0; i < 300; ++i)
        paragraph += QStringLiteral("<p>Texto del apartado %1 con una frase de relleno larga.</p>").arg(i);
    for (int i = 0; i < sections; ++i) {
        const int project = 1 + i / 1000;
        if (i % 1000 == 0)
            db.exec(QStringLiteral("INSERT INTO PROJECTS (IDPROJECT,NAME,DATEMOD) VALUES (%1,'Proyecto %1',%1)")
                        .arg(project));
        st.reset();
        st.bind(1, project);
        st.bind(2, QStringLiteral("Apartado %1").arg(i));
        st.bind(3, i % 1000);
        st.bind(4, QStringLiteral("<h2>%1</h2>").arg(i) + paragraph);
        st.run();
    }
    tr.commit();
}

// Drops the file's pages from the system's page cache.
inline void DropFromPageCache(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}
