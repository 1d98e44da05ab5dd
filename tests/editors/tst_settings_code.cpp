// The code-listing settings: the editor options written on accept, the
// highlighter attributes with their languages, Cancel leaving the settings
// as they were, and the settings command that refreshes the editor and the
// listing colours of the open project.
#include "assistant/AI.Providers.h"
#include "editors/settings/Settings.Code.Core.h"
#include "editors/settings/Settings.Code.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Widgets.h"
#include "foundation/SettingsDefaults.h"
#include "editors/shared/Code.Editor.h"
#include "foundation/Code.Style.h"
#include "foundation/SharedTexts.h"
#include "main/special/Special.Settings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

// Each slot gets a new TestEnv from init(), and cleanup() destroys it.
class TestSettingsCode : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;

    // A QVERIFY failure here returns only from this helper. The test is marked failed, but the
    // caller keeps running with the previous attribute still selected.
    static void selectAttribute(TFSetCode& dlg, const QString& name) {
        const auto found = dlg.TVType->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        dlg.TVType->setCurrentItem(found.first());
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    void cleanup() { env.reset(); }

    void attributeList() {
        const QStringList list = CodeSettings::AttributeList();
        // "atrules" sorts before "AttributeName" only when letter case is ignored: "atr" < "att",
        // whereas a case-sensitive sort would put 'A' first. This pins a case-insensitive order.
        QCOMPARE(list.size(), 75);
        QCOMPARE(list.first(), QStringLiteral("And"));
        QCOMPARE(list.last(), QStringLiteral("variable"));
        QVERIFY(list.indexOf("atrules") < list.indexOf("AttributeName"));
    }

    void languagesOf_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("languages");
        // LanguagesOf turns an attribute key into a comma-separated list of language names.
        QTest::newRow("html") << "UndefKey" << "HTML";
        QTest::newRow("sql") << "tablename" << "SQL";
        // Several languages are joined with ", ". The expected lists here and below are
        // alphabetical, ignoring case.
        QTest::newRow("several") << "brackets" << "C++, Cobol, TeX";
        // Lookup is case-sensitive, so "key" matches no attribute and yields an empty string.
        QTest::newRow("case counts") << "key" << "";
    }
    void languagesOf() {
        QFETCH(QString, key);
        QFETCH(QString, languages);
        QCOMPARE(CodeSettings::LanguagesOf(key), languages);
    }

    // Attributes without a fixed text name the languages whose highlighter
    // keeps its settings under that key: every one with reserved words but
    // CSS (its selectors), XML, JSON and TeX.
    void languagesOfTheOthers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("languages");
        QTest::newRow("reserved words") << "reservedword"
                                        << "Asm, C#, C++, Cobol, Eiffel, Fortran, Foxpro, HTML, Ini, Java, "
                                           "JavaScript, Pascal, Perl, PHP, Python, SQL, Visual Basic";
        QTest::newRow("preprocessor") << "preprocessor" << "Cobol";
        QTest::newRow("property") << "property" << "CSS";
    }
    void languagesOfTheOthers() {
        QFETCH(QString, key);
        QFETCH(QString, languages);
        QCOMPARE(CodeSettings::LanguagesOf(key), languages);
    }

    // An accept with no edits must write every editor value back unchanged. It must also keep an
    // extra key ("unknownKey") that the dialog has no control for.
    void acceptWritesEveryEditorKey() {
        JsonValue code = SettingsDefaults::SetCode();
        code["Editor"]["unknownKey"] = "kept";
        TFSetCode dlg;
        dlg.Iniciar(code);
        // Font size is limited to 7 to 32 and tab width to at most 50.
        QCOMPARE(dlg.numSizeFont->maximum(), 32);
        QCOMPARE(dlg.numSizeFont->minimum(), 7);
        QCOMPARE(dlg.numTabWidth->maximum(), 50);
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrOk));
        // Unchanged values come back unchanged, system colours included.
        QCOMPARE(Json::dump(code["Editor"]["Font"]), Json::dump(SettingsDefaults::SetCode()["Editor"]["Font"]));
        // The numbers on the next two lines are the default values. They are compared raw to show
        // they pass through untouched.
        QCOMPARE(Json::integer(code["Editor"], "color"), qint64(-16777211));
        QCOMPARE(Json::integer(code["Editor"]["Gutter"]["TrackChanges"], "savedColor"), qint64(3385907));
        QCOMPARE(Json::str(code["Editor"], "unknownKey"), QStringLiteral("kept"));
        // The fractional value survives the round trip exactly.
        QCOMPARE(Json::number(code["Editor"], "selAlpha"), 0.4);

        // A second dialog opened on the object just written proves that edits land in that same
        // object.
        TFSetCode again;
        again.Iniciar(code);
        again.numSizeFont->setValue(14);
        again.ckGutterShowLineNumbers->setChecked(false);
        again.butColRightEdge->pick(QColor(0x11, 0x22, 0x33));
        again.accept();
        QCOMPARE(Json::integer(code["Editor"]["Font"], "size"), qint64(14));
        QVERIFY(!Json::boolean(code["Editor"]["Gutter"], "showLineNumbers"));
        // The colour picked as (0x11, 0x22, 0x33) is stored as 0x332211, with red in the low byte.
        QCOMPARE(Json::integer(code["Editor"], "rightEdgeColor"), qint64(0x332211));
    }

    // The older service key field edits the protected key: masked, never
    // stored in these settings in clear.
    void serviceKeyIsProtectedAndMasked() {
        JsonValue code = SettingsDefaults::SetCode();
        // SetClave returns whether the key was stored. The dialog reads its key box from
        // Opciones.setOp, not from the code settings object.
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-guardada"));
        TFSetCode dlg;
        dlg.Iniciar(code);
        QCOMPARE(dlg.edChatGPTKey->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.edChatGPTKey->text(), QStringLiteral("sk-guardada"));
        dlg.edChatGPTKey->setText("sk-nueva-123");
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QStringLiteral("sk-nueva-123"));
        // The new key goes only to Opciones.setOp. The code settings object handed to the dialog
        // never contains it.
        QVERIFY(!Json::dump(code).contains("sk-nueva"));
        // Stored protected, in the database as well.
        const QString stored = DM->Db().scalar("SELECT SETOP FROM SETTING WHERE IDSETTING = 1").toString();
        QVERIFY(!stored.contains("sk-nueva"));
        QVERIFY(stored.contains("enc:"));
    }

    // Attribute edits and editor edits alike are dropped by Cancel.
    void cancelKeepsEverything() {
        JsonValue code = SettingsDefaults::SetCode();
        const QString before = Json::dump(code);
        TFSetCode dlg;
        dlg.Iniciar(code);
        // Selecting "comment" fills the info box with the languages that use it.
        selectAttribute(dlg, "comment");
        QCOMPARE(dlg.MemInfoLng->toPlainText().left(14), QStringLiteral("C++, Eiffel, F"));
        dlg.butColSelForeAttrib->pick(QColor(Qt::red));
        dlg.ckBoldAtrib->setChecked(true);
        dlg.numSizeFont->setValue(20);
        // Working() is the dialog's own copy. Picking red shows there as fcolor 0x0000FF, while
        // the caller's object is untouched until accept.
        QCOMPARE(Json::integer(dlg.Working()["comment"], "fcolor"), qint64(0x0000FF));
        // reject() discards both the attribute and editor edits, so the dump still equals the text
        // taken before opening.
        dlg.reject();
        QCOMPARE(Json::dump(code), before);
    }

    // Looking through the attributes changes nothing and asks nothing; an
    // attribute or an editor value changed is asked about on Escape or close.
    void asksOnlyAboutChanges() {
        ScriptedDialogs boxes;
        JsonValue code = SettingsDefaults::SetCode();
        const QString before = Json::dump(code);
        {
            TFSetCode dlg;
            dlg.Iniciar(code);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            selectAttribute(dlg, "comment");
            selectAttribute(dlg, "string");
            QTest::keyClick(dlg.TVType, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
        }
        {
            TFSetCode dlg;
            dlg.Iniciar(code);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            selectAttribute(dlg, "comment");
            dlg.ckBoldAtrib->setChecked(!dlg.ckBoldAtrib->isChecked());
            selectAttribute(dlg, "string"); // the box now shows another attribute
            // The bold toggle on "comment" is still counted after another attribute is selected.
            // Answer 7 closes the dialog without writing.
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
            QTest::keyClick(dlg.TVType, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(Json::dump(code), before);
        }
        {
            TFSetCode dlg;
            dlg.Iniciar(code);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.numSizeFont->setValue(dlg.numSizeFont->value() + 2);
            // Answer 6 saves: the dialog closes with mrOk and the code object differs from before.
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
            dlg.close();
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(mrOk));
            QVERIFY(Json::dump(code) != before);
        }
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    void attributeEdits() {
        JsonValue code = SettingsDefaults::SetCode();
        // Removing "lace" shows that selecting a missing attribute creates it empty. All style
        // boxes start unchecked, and accept writes into the new object.
        code.erase("lace");
        TFSetCode dlg;
        dlg.Iniciar(code);
        // The attribute combo stays disabled until an attribute is selected.
        QVERIFY(!dlg.cbAttrib->isEnabled());
        selectAttribute(dlg, "string");
        QVERIFY(dlg.ckItalicAtrib->isChecked());
        dlg.ckItalicAtrib->setChecked(false);
        selectAttribute(dlg, "lace"); // missing: created empty
        QVERIFY(!dlg.ckBoldAtrib->isChecked());
        dlg.ckUnderlineAtrib->setChecked(true);
        dlg.accept();
        QVERIFY(!Json::boolean(code["string"], "italic"));
        QVERIFY(Json::boolean(code["lace"], "underline"));
        // Italic was cleared on "string", but its colour is left as it was.
        QCOMPARE(Json::integer(code["string"], "fcolor"), qint64(8421504));
    }

    // The settings command on the code page: the editor takes the settings and
    // the open project's listings follow.
    void entryFunction() {
        // Project 4 gets default styles and one code listing row, so it has listings whose colours
        // can follow.
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT, NAME, STATE, STYLES) VALUES (4, 'Doc', 0, " +
                      sqlQuote(Json::dump(TDM::DefaultStyles())) + ")");
        DM->Db().exec("INSERT INTO CODEPRO (IDPROJECT, IDLNG, TIPO, TITLE) VALUES (4, 0, 0, 'x')");
        DM->State().CurProjectId = 4;
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), 4);
        TCodeEditor editor;
        QString applied;
        // The zero-delay timer runs inside the modal loop of EditCodeSettings. It edits and
        // accepts the active TFSetCode from there.
        QTimer::singleShot(0, qApp, [] {
            auto* d = qobject_cast<TFSetCode*>(QApplication::activeModalWidget());
            QVERIFY(d);
            const auto found = d->TVType->findItems("comment", Qt::MatchExactly);
            d->TVType->setCurrentItem(found.first());
            d->butColSelForeAttrib->pick(QColor(0x12, 0x34, 0x56));
            d->numSizeFont->setValue(17);
            d->accept();
        });
        const int r = SpecialSettings::EditCodeSettings(nullptr, *DM, &editor, 4,
                                                        [&applied](const QString& css) { applied = css; });
        QCOMPARE(r, int(mrOk));
        // The colour (0x12, 0x34, 0x56) is stored as 0x563412 in the global code settings.
        QCOMPARE(Json::integer(Opciones.setCode["comment"], "fcolor"), qint64(0x563412));
        // The editor's lexer takes the new font size.
        QCOMPARE(editor.Lexer()->font(0).pointSize(), 17);
        QVERIFY(applied.contains("color: #123456"));
        // The style sheet passed to the callback is the same text stored in PROJECTS.CSS.
        QCOMPARE(DM->Db().scalar("SELECT CSS FROM PROJECTS WHERE IDPROJECT = 4").toString(), applied);
        // cleanup() does not clear the current project, so the slot clears it itself.
        DM->State().CurProjectId = 0;
    }
};

QTEST_MAIN(TestSettingsCode)
#include "tst_settings_code.moc"
