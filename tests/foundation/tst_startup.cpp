// Start-up of the data module: folders, new database, settings and language.
#include "foundation/Schema.h"
#include "platform/Paged.h"
#include "support/TestEnv.h"

#include <QDir>
#include "platform/Registry.h"
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void newDataFolder() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        QCOMPARE(Opciones.pathData, env.defaultDataFolder() + "/");
        for (const char* sub : {"DB", "Lng", "Img", "Draw", "Pro"})
            QVERIFY2(QDir(env.defaultDataFolder() + "/" + sub).exists(), sub);
        QCOMPARE(DM->FCurDB, Schema::kCurrentVersion);
        QCOMPARE(DM->Db().tableCount(), 35);
        QCOMPARE(DM->Lng("moHome"), QStringLiteral("Inicio"));
        QCOMPARE(Registry::value("PathData").toString(), env.defaultDataFolder());
        // The page layout reads the image and drawing folders (each project's
        // own folder comes with its layout), never the database folder nor
        // the folder of every project.
        const QStringList read = Paged::DefaultReadFolders();
        QVERIFY(read.contains(Opciones.pathImg) && read.contains(Opciones.pathDraw));
        QVERIFY(!read.contains(Opciones.pathPro));
        for (const QString& f : read)
            QVERIFY(!Opciones.pathDB.startsWith(f));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
