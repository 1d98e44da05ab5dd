// Protected model-service keys: storage form, damaged values, the per-user key
// file, and keys shared by several processes of the same user.
#include "assistant/AI.Providers.h"
#include "platform/KeyProtection.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

namespace {
QString storedKey(TAIProvider p) {
    return Json::str(Opciones.setOp["ai"]["providers"][TAI::Def(p).Id.toStdString()], "key");
}
void setStoredKey(TAIProvider p, const QString& v) {
    Json::set(
        Json::obj(Json::obj(Json::obj(Opciones.setOp, "ai"), "providers"), TAI::Def(p).Id.toStdString()),
        "key", v);
}

// Runs this test program as a helper that protects or reads one key with the
// config folder of the caller; returns its output line.
QProcess* startHelper(const QString& mode, const QString& value) {
    auto* p = new QProcess;
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments({QStringLiteral("--key-helper"), mode, value});
    p->start();
    return p;
}

QString finishHelper(QProcess* p) {
    const bool done = p->waitForFinished(30000);
    const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    const bool ok = done && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    delete p;
    return ok ? out : QStringLiteral("<helper failed>");
}
} // namespace

// Each slot starts from options reset by init. Tests that touch keys first build a TestEnv, so key
// files are made under that environment's config home.
class TestKeys : public QObject {
    Q_OBJECT
private slots:
    // Resetting the global options before every test function stops a key set by one row or test
    // from showing up in the next.
    void init() { Opciones = TOpciones(); }

    void roundTrip_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("ascii") << QStringLiteral("sk-proj-AbC123_xyz");
        QTest::newRow("one character") << QStringLiteral("k");
        QTest::newRow("accents and symbols") << QStringLiteral("clave-ñandú-€-\"'\\");
        QTest::newRow("long") << QString(600, QLatin1Char('z'));
    }
    // Checks the stored form: "enc:", then a non-empty, even-length run of upper-case hex digits
    // that does not contain the plain key. Decoding must give back exactly the input, including
    // the 600-character and non-ASCII rows.
    void roundTrip() {
        QFETCH(QString, key);
        TestEnv env;
        QVERIFY(TAI::SetClave(Opciones.setOp, aiGemini, key));
        const QString stored = storedKey(aiGemini);
        QVERIFY(stored.startsWith("enc:"));
        const QString hex = stored.mid(4);
        QVERIFY(!hex.isEmpty());
        // Each stored byte takes two hex digits, so an odd count could not come from a complete
        // value.
        QCOMPARE(hex.size() % 2, 0);
        QVERIFY2(QRegularExpression("^[0-9A-F]+$").match(hex).hasMatch(), qPrintable(hex));
        QVERIFY(!stored.contains(key));
        QCOMPARE(TAI::Clave(Opciones.setOp, aiGemini), key);
        QVERIFY(TAI::TieneClave(Opciones.setOp, aiGemini));
        // the other providers are untouched
        QVERIFY(!TAI::TieneClave(Opciones.setOp, aiOpenAI));
    }

    // Clearing a key replaces the earlier sealed value with empty text rather than sealing an
    // empty string, so TieneClave then reports no key.
    void emptyKeyStoresEmptyText() {
        TestEnv env;
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "first"));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, QString()));
        QCOMPARE(storedKey(aiOpenAI), QString());
        QVERIFY(!TAI::TieneClave(Opciones.setOp, aiOpenAI));
    }

    void keyFileIsPrivateAndOutsideTheDataFolder() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // The key file is made lazily: starting the data module does not create it, and the first
        // SetClave does.
        QVERIFY(!QFile::exists(KeyProtection::KeyFilePath()));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiAnthropic, "k1"));
        const QString path = KeyProtection::KeyFilePath();
        QCOMPARE(path, env.configHome() + "/Murelo/secret.key");
        QVERIFY(!path.startsWith(Opciones.pathData));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only owner read and write are allowed, and the file holds exactly 32 bytes of key.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(st.st_size, off_t(32));
        // its folder is private too, and made so again when a key is saved
        const QByteArray folder = QFile::encodeName(env.configHome() + "/Murelo");
        QCOMPARE(::stat(folder.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // Loosening the folder to 0755 and saving again shows that the 0700 mode is restored on
        // later saves, not only when the folder is created.
        QCOMPARE(::chmod(folder.constData(), 0755), 0);
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "k0"));
        QCOMPARE(::stat(folder.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // the same key serves later protections; no temporary file is left behind
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(TAI::SetClave(Opciones.setOp, aiGemini, "k2"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Hidden files are listed too. A leftover temporary file whose name contains "secret"
        // would make this list longer than the one expected entry.
        QCOMPARE(QDir(env.configHome() + "/Murelo").entryList(QDir::Files | QDir::Hidden).filter("secret"),
                 QStringList{"secret.key"});
    }

    // The "enc:" prefix is matched case-sensitively. Text without it is returned as it stands, as
    // a plain key. Anything malformed after the prefix decodes to empty text.
    void storedValues_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain key of an older version") << "sk-plain"
                                                       << "sk-plain";
        QTest::newRow("prefix in capitals is not the protected form") << "ENC:4142"
                                                                      << "ENC:4142";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("prefix alone") << "enc:"
                                      << "";
        QTest::newRow("odd digit count") << "enc:ABC"
                                         << "";
        QTest::newRow("not hexadecimal") << "enc:ZZ"
                                         << "";
        // Eight hex digits are only four bytes, below what a sealed value needs.
        QTest::newRow("too short to be sealed") << "enc:00112233"
                                                << "";
        QTest::newRow("blank inside") << "enc:00 11"
                                      << "";
    }
    void storedValues() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        TestEnv env;
        // Creating the key file first means an empty result in the malformed rows comes from the
        // stored value itself, not from a missing key file.
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "make-the-key-file")); // a key file exists
        setStoredKey(aiOpenAI, stored);
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), expected);
        // TieneClave must agree with Clave: it is true exactly when decoding gives non-empty text.
        QCOMPARE(TAI::TieneClave(Opciones.setOp, aiOpenAI), !expected.isEmpty());
    }

    void damagedSealedValue_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("one digit changed") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("lower-case digits still read") << 2;
    }
    // Row 0 flips one digit three places from the end; for a 100-character value that is index 97.
    // Row 1 drops the last byte. Row 2 lower-cases the digits. Rows 0 and 1 expect empty text, so
    // a tampered value is rejected rather than decoded to something else. Row 2 shows that the hex
    // part is read case-insensitively, unlike the prefix.
    void damagedSealedValue() {
        QFETCH(int, how);
        TestEnv env;
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-secret"));
        QString stored = storedKey(aiOpenAI);
        QString expected;
        if (how == 0) {
            const qsizetype at = stored.size() - 3;
            // Swapping between '0' and '1' always changes the digit and keeps it valid hex, so
            // only the sealed content is damaged.
            stored[at] = stored[at] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        } else if (how == 1) {
            stored.chop(2);
        } else {
            stored = "enc:" + stored.mid(4).toLower();
            expected = "sk-secret";
        }
        setStoredKey(aiOpenAI, stored);
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), expected);
    }

    // A sealed value copied into another config home reads as empty there. Once that inner scope
    // ends, the test expects the first config home to be in use again, and the same value reads as
    // "mine".
    void anotherUserCannotRead() {
        TestEnv mine;
        QVERIFY(TAI::SetClave(Opciones.setOp, aiAnthropic, "mine"));
        const QString stored = storedKey(aiAnthropic);
        {
            TestEnv other; // another config folder: another user's key
            setStoredKey(aiAnthropic, stored);
            QCOMPARE(TAI::Clave(Opciones.setOp, aiAnthropic), QString());
            // reading never creates a key file
            QVERIFY(!QFile::exists(KeyProtection::KeyFilePath()));
        }
        QCOMPARE(TAI::Clave(Opciones.setOp, aiAnthropic), QStringLiteral("mine"));
    }

    void entropySeparatesProtectedData() {
        TestEnv env;
        // The second argument is the entropy: data sealed with "one" opens only with "one".
        // value_or("?") makes a failed open compare unequal rather than empty.
        const auto sealed = KeyProtection::Protect("data", "one");
        QVERIFY(sealed.has_value());
        QCOMPARE(KeyProtection::Unprotect(*sealed, "one").value_or("?"), QByteArray("data"));
        QVERIFY(!KeyProtection::Unprotect(*sealed, "two").has_value());
    }

    // When the key cannot be protected nothing is stored in plain text, the
    // value held before stays, and the caller is told.
    void protectionFailureKeepsTheStoredKey_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("damaged key file") << 0;
        QTest::newRow("config folder cannot be created") << 1;
    }
    void protectionFailureKeepsTheStoredKey() {
        QFETCH(int, how);
        TestEnv env;
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "old-key"));
        const QString before = storedKey(aiOpenAI);
        QByteArray damaged;
        // Row 0 overwrites the key file with five bytes instead of 32.
        if (how == 0) {
            QFile f(KeyProtection::KeyFilePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("short");
            f.close();
            damaged = "short";
        } else {
            // Row 1 puts a regular file where XDG_CONFIG_HOME now points, so the config folder
            // below it cannot be made when the next save looks for the key file.
            const QString blocker = env.root() + "/not-a-folder";
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
        }
        QVERIFY(!TAI::SetClave(Opciones.setOp, aiOpenAI, "new-key"));
        QCOMPARE(storedKey(aiOpenAI), before);
        // The whole settings dump is searched, so the new key must not appear in plain text in any
        // other entry either.
        QVERIFY(!Json::dump(Opciones.setOp).contains("new-key"));
        if (how == 0) {
            // the damaged file is not replaced (keys protected with it would be lost for good)
            QFile f(KeyProtection::KeyFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), damaged);
            // While the damaged file stays in place, even the key sealed before reads as empty.
            QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QString());
        }
    }

    // A damaged, missing or replaced key file is named in the message given
    // when a key is saved or read.
    void keyFileProblemsAreNamed_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged, read") << 0 << false << "está dañado";
        QTest::newRow("damaged, saved") << 0 << true << "está dañado";
        QTest::newRow("replaced, read") << 1 << false << "no se puede descifrar";
        QTest::newRow("missing, read") << 2 << false << "No existe el archivo de claves";
    }
    void keyFileProblemsAreNamed() {
        QFETCH(int, how);
        QFETCH(bool, saving);
        QFETCH(QString, message);
        TestEnv env;
        QString error;
        // After a successful call the error out-parameter stays empty.
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "old-key", &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI, &error), QStringLiteral("old-key"));
        QVERIFY(error.isEmpty());
        const QString path = KeyProtection::KeyFilePath();
        if (how == 2) {
            QVERIFY(QFile::remove(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Row 1 writes 32 'r' bytes. The size is right, so the file is not reported as
            // damaged, but values sealed with the earlier key no longer open, which gives "no se
            // puede descifrar".
            f.write(how == 0 ? QByteArray("short") : QByteArray(32, 'r')); // another key of the right size
        }
        if (saving) {
            QVERIFY(!TAI::SetClave(Opciones.setOp, aiGemini, "new-key", &error));
        } else {
            QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI, &error), QString());
        }
        // The message must name both the problem and the full key-file path.
        QVERIFY2(error.contains(message) && error.contains(path), qPrintable(error));
        // No stored key at all is no error.
        QCOMPARE(TAI::Clave(Opciones.setOp, aiCompatible, &error), QString());
        QVERIFY(error.isEmpty());
    }

    void keysAcrossProcesses() {
        TestEnv env;
        // a key protected by another run of the program reads here, and the reverse
        const QString fromChild = finishHelper(startHelper("protect", "sk-from-child"));
        QVERIFY2(fromChild.startsWith("enc:"), qPrintable(fromChild));
        setStoredKey(aiOpenAI, fromChild);
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QStringLiteral("sk-from-child"));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiGemini, "sk-from-parent-ñ"));
        QCOMPARE(finishHelper(startHelper("read", storedKey(aiGemini))), QStringLiteral("sk-from-parent-ñ"));
    }

    // Six helpers start before any is waited for, with no key file yet, so they race to create it.
    // Reading every result back here checks that all of them sealed with the one key file that
    // remained.
    void firstKeyCreatedByProcessesAtOnce() {
        TestEnv env;
        QList<QProcess*> helpers;
        for (int i = 0; i < 6; ++i)
            helpers << startHelper("protect", QStringLiteral("key-%1").arg(i));
        QStringList stored;
        for (QProcess* p : helpers)
            stored << finishHelper(p);
        // every process ended up with the one key file that won
        for (int i = 0; i < stored.size(); ++i) {
            setStoredKey(aiOpenAI, stored[i]);
            // Row i must decode to "key-i". A value sealed with a key that lost the race would
            // read as empty here.
            QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QStringLiteral("key-%1").arg(i));
        }
    }
};

// "--key-helper protect TEXT" prints the stored form of TEXT; "--key-helper
// read STORED" prints the key it holds. Both use XDG_CONFIG_HOME as inherited.
int main(int argc, char** argv) {
    // Helper mode needs exactly three arguments after the program name. Any other command line
    // runs the tests.
    if (argc == 4 && qstrcmp(argv[1], "--key-helper") == 0) {
        QCoreApplication app(argc, argv);
        // The value reaches the helper as a command-line argument and is decoded with the local
        // 8-bit encoding.
        const QString value = QString::fromLocal8Bit(argv[3]);
        QString out;
        if (qstrcmp(argv[2], "protect") == 0) {
            // Exit code 2 marks a failed protection; finishHelper turns any non-zero exit into
            // "<helper failed>".
            if (!TAI::SetClave(Opciones.setOp, aiOpenAI, value)) return 2;
            // The raw stored form is read from the "openai" entry, the one SetClave wrote for
            // aiOpenAI.
            out = Json::str(Opciones.setOp["ai"]["providers"]["openai"], "key");
        } else {
            Json::set(Json::obj(Json::obj(Json::obj(Opciones.setOp, "ai"), "providers"), "openai"), "key",
                      value);
            out = TAI::Clave(Opciones.setOp, aiOpenAI);
        }
        // One line goes to stdout; finishHelper trims the newline.
        std::fputs(out.toUtf8().constData(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestKeys t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_keys.moc"
