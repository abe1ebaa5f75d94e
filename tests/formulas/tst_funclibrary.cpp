// Without windows: the function library's lines and their stored scrambled form, and the names and values
// of visibility templates.

#include "uFuncInfo.h"
#include "uTemplateNames.h"
#include "uTestRegistry.h"

#include <QtTest>

// Checks library lines, memo joining, name lookup, merging, the scrambled stored form and template
// names, all without windows.
class TestFuncLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void libraryLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        // Fields are name, value formula, angle formula and description, split at @.
        QTest::newRow("no angle") << "Double@S1*2@@Удвоенный ток"
                                  << QStringList{"Double", "S1*2", "", "Удвоенный ток"};
        // Only the first three @ separate fields; the rest stay in the description.
        QTest::newRow("@ in the description")
            << "Z@ZF(D1)@Angle_ZF(A1)@петля ф@з, см. @ ниже"
            << QStringList{"Z", "ZF(D1)", "Angle_ZF(A1)", "петля ф@з, см. @ ниже"};
        QTest::newRow("all empty") << "@@@" << QStringList{"", "", "", ""};
        // With no @ the whole line becomes the description and the name is empty.
        QTest::newRow("no @: no name") << "S1*2" << QStringList{"", "", "", "S1*2"};
        // With one @ the second field lands in the description, leaving both formulas empty.
        QTest::newRow("short line") << "F@S1" << QStringList{"F", "", "", "S1"};
    }
    void libraryLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        const TFuncInfo info = LineToFuncInfo(line);
        QCOMPARE((QStringList{info.FuncName, info.FormulaValue, info.FormulaAngle, info.FormulaDescription}),
                 fields);
        QCOMPARE(FuncNameOf(line), fields[0]);
        // A line with its three separators reads back as written.
        if (line.count(QLatin1Char('@')) >= 3) QCOMPARE(FuncInfoToLine(info), line);
    }

    void memoLines_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("line");
        // Each memo line is trimmed and the lines are joined by single spaces.
        QTest::newRow("two lines") << "S1 +\n  S2"
                                   << "S1 + S2";
        QTest::newRow("blanks around") << "  Sqrt(D1)\t \r\n"
                                       << "Sqrt(D1)";
        QTest::newRow("empty") << ""
                               << "";
        // CR LF breaks and trailing blanks are dropped as well.
        QTest::newRow("CR LF lines") << "a\r\nb\r\n c "
                                     << "a b c";
    }
    void memoLines() {
        QFETCH(QString, memo);
        QFETCH(QString, line);
        QCOMPARE(MemoToLine(memo), line);
    }

    void findsNamesExactly() {
        const QStringList list{"f1@S1@@", "F1@S2@@", "f2@S3@@x", "f1@S4@@"};
        // Lookup is exact, case-sensitive and returns the first match: "f1" is at 0 and again at
        // 3, while " f1" matches nothing.
        QCOMPARE(FindFunc(list, "f1"), 0);
        QCOMPARE(FindFunc(list, "F1"), 1);
        QCOMPARE(FindFunc(list, " f1"), -1);
        QCOMPARE(FindFunc(list, "f3"), -1);
    }

    // This instance's changes over the library another instance saved meanwhile.
    void mergedLibrary_data() {
        // base is the library both instances started from, mine is this instance's list, theirs is
        // the list saved meanwhile.
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("mine");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QStringList>("merged");
        const QStringList ab{"a@S1@@", "b@S2@@"};
        // With no change here, their list is taken as it is, their removal of b included.
        QTest::newRow("nothing changed here")
            << ab << ab << QStringList{"a@S1@@", "c@S3@@"} << QStringList{"a@S1@@", "c@S3@@"};
        // Their order is kept, and lines added here follow at the end.
        QTest::newRow("added on both sides")
            << ab << QStringList{"a@S1@@", "b@S2@@", "m@S4@@"} << QStringList{"a@S1@@", "b@S2@@", "t@S5@@"}
            << QStringList{"a@S1@@", "b@S2@@", "t@S5@@", "m@S4@@"};
        // A deletion here wins over their edit of the same name.
        QTest::newRow("deleted here, edited there")
            << ab << QStringList{"b@S2@@"} << QStringList{"a@S1*2@@", "b@S2@@"} << QStringList{"b@S2@@"};
        // An edit here replaces their line in their position: b moved first there, and the edited
        // b stays first.
        QTest::newRow("edited here in place")
            << ab << QStringList{"a@S1@@", "b@-S2@@x"} << QStringList{"b@S2@@", "a@S1@@"}
            << QStringList{"b@-S2@@x", "a@S1@@"};
        // A name added on both sides keeps this instance's line.
        QTest::newRow("same name added on both sides")
            << QStringList{} << QStringList{"n@S1@@"} << QStringList{"n@S2@@"} << QStringList{"n@S1@@"};
    }
    void mergedLibrary() {
        QFETCH(QStringList, base);
        QFETCH(QStringList, mine);
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, merged);
        QCOMPARE(MergeFuncLists(base, mine, theirs), merged);
    }

    void storedLibrary() {
        const QStringList lines{"Сумма@S1+S2@@Сумма двух токов", "Z@ZF(D1, D2, Angle2)@@a@b"};
        const QString text = FuncListText(lines);
        // Lines are joined with CR LF, with one after the last line too.
        QCOMPARE(text, lines.join("\r\n") + "\r\n");
        const QString stored = ScrambleFuncList(text);
        // The stored form is lower-case hexadecimal, two digits per UTF-8 byte, hence twice the
        // byte count.
        QCOMPARE(stored, stored.toLower());
        QVERIFY(!stored.contains(QStringLiteral("S1+S2")));
        QCOMPARE(stored.size(), text.toUtf8().size() * 2);
        // Four key letters repeat: the first byte is the first letter XORed.
        QCOMPARE(stored.left(2).toInt(nullptr, 16),
                 int(QString("Сумма").toUtf8()[0] ^ FuncListKey[0]) & 0xff);
        QCOMPARE(FuncListLines(*UnscrambleFuncList(stored)), lines);
        // Upper-case digits are read as well.
        QCOMPARE(*UnscrambleFuncList(stored.toUpper()), text);
        // An empty stored form gives an empty text rather than a failure, and an empty text gives
        // no lines, not one empty line.
        QCOMPARE(*UnscrambleFuncList(QString()), QString());
        QVERIFY(FuncListLines(QString()).isEmpty());
        // A text that starts with U+FEFF keeps it, though a decoder would take it for a byte-order mark.
        const QString bom = QStringLiteral("\uFEFFf@S1@@");
        QCOMPARE(*UnscrambleFuncList(ScrambleFuncList(bom)), bom);
    }

    void unreadableStoredLibrary_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("odd length") << "abc";
        QTest::newRow("not hexadecimal") << "zz12";
        // A single stored byte chosen so that unscrambling gives 0xff, which never occurs in
        // UTF-8.
        QTest::newRow("no UTF-8") << QString("%1").arg(0xff ^ FuncListKey[0], 2, 16, QChar('0'));
    }
    void unreadableStoredLibrary() {
        QFETCH(QString, stored);
        // Unreadable input gives no text at all, not a partial one.
        QVERIFY(!UnscrambleFuncList(stored));
    }

    void templateNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("form");
        // TemplateChanelName drops a parenthesised part and trims what is left.
        QTest::newRow("part removed") << "Ia (ВЛ-1)"
                                      << "Ia";
        // No blank is put in where the part was taken out.
        QTest::newRow("inside") << "U(1)ab"
                                << "Uab";
        // An opening parenthesis without a closing one drops everything from it on.
        QTest::newRow("unclosed") << "Ia (фаза"
                                  << "Ia";
        // A closing parenthesis ahead of the opening one leaves the text as it is, only trimmed.
        QTest::newRow("reversed") << " Ia) x (y "
                                  << "Ia) x (y";
        // Only the first pair goes; the blanks on both sides of it stay, leaving two blanks.
        QTest::newRow("second pair stays") << "I (1) (2)"
                                           << "I  (2)";
        QTest::newRow("blanks only") << "  Uc  "
                                     << "Uc";
    }
    void templateNames() {
        QFETCH(QString, name);
        QFETCH(QString, form);
        QCOMPARE(TemplateChanelName(name), form);
    }

    void templateValues() {
        // Empty names are skipped, and each kept name is followed by |.
        QCOMPARE(TemplateValue({"Ua", "", "Ub"}), QString("Ua|Ub|"));
        QCOMPARE(TemplateValue({}), QString());
        // Splitting keeps the empty field after the last |.
        QCOMPARE(TemplateValueNames("Ua|Ub|"), QStringList({"Ua", "Ub", ""}));
        const QStringList entries{"Ia (ВЛ-2)", "Ib (ВЛ-2)", "Ic (ВЛ-2)", "Ia (ВЛ-3)"};
        // Matches come in entry order, not template order, and Ia takes its first entry, 0 rather
        // than 3.
        QCOMPARE(TemplateMatches(entries, TemplateValueNames("Ib|Ia|")), QList<int>({0, 1}));
        // Each template name shows one channel at most; names matching nothing are ignored.
        QCOMPARE(TemplateMatches(entries, {"Ia", "Ia", "Ux"}), QList<int>({0}));
        // Matching is case-sensitive.
        QCOMPARE(TemplateMatches(entries, {"ia"}), QList<int>());
    }
};

WAVELOOK_REGISTER_TEST(TestFuncLibrary)
#include "tst_funclibrary.moc"
