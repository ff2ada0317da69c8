// No source of the program looks a control up by its name: a window asks a
// page through the page's methods and pages tell each other by signals
// (findChild / findChildren with a name, or an objectName() compared with a
// text, would tie one window to another's control names at run time).
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Finding
{
    int line = 0;
    QString text;
};

// Comments and the insides of texts blanked out (the quotes stay), line
// breaks kept, so that a comment or a message may name the calls and the
// line numbers stay those of the file.
QString withoutComments(const QString &source)
{
    QString out = source;
    enum class State { Code, Line, Block, String, Char } state = State::Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (c == u'/' && next == u'/') {
                state = State::Line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = State::Block;
                out[i] = u' ';
            } else if (c == u'"') {
                state = State::String;
            } else if (c == u'\'') {
                state = State::Char;
            }
            break;
        case State::Line:
            if (c == u'\n')
                state = State::Code;
            else
                out[i] = u' ';
            break;
        case State::Block:
            if (c == u'*' && next == u'/') {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
                state = State::Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case State::String:
        case State::Char:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out.at(i + 1) != u'\n')
                    out[++i] = u' ';
            } else if (c == (state == State::String ? u'"' : u'\'')) {
                state = State::Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

// The text of a call's first argument, from just after its opening
// parenthesis to the comma or parenthesis that ends it.
QString firstArgument(const QString &code, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            if (depth == 0)
                return code.mid(from, i - from);
            --depth;
        } else if (c == u',' && depth == 0) {
            return code.mid(from, i - from);
        }
    }
    return code.mid(from);
}

int lineOf(const QString &text, qsizetype position)
{
    return static_cast<int>(text.left(position).count(u'\n')) + 1;
}

// The look-ups by name in one source: findChild / findChildren given a name
// (anything but an empty QString() or only options), an objectName()
// compared with something, and the name-finding helper of the tests.
QList<Finding> nameLookups(const QString &source)
{
    const QString code = withoutComments(source);
    QList<Finding> found;
    const auto add = [&](qsizetype position) {
        const int line = lineOf(code, position);
        found.append({line, source.section(u'\n', line - 1, line - 1).trimmed()});
    };

    static const QRegularExpression find(QStringLiteral(R"(\bfindChild(?:ren)?\s*<[^;(]*>\s*\()"));
    for (auto it = find.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString first = firstArgument(code, m.capturedEnd()).simplified();
        if (first.isEmpty() || first == QLatin1String("QString()") ||
            first == QLatin1String("{}") || first.startsWith(QLatin1String("Qt::")))
            continue;
        add(m.capturedStart());
    }
    static const QRegularExpression compared(QStringLiteral(
        R"(\bobjectName\s*\(\s*\)\s*(?:==|!=|\.compare\b|\.startsWith\b|\.endsWith\b)|(?:==|!=)\s*[\w.>-]*\bobjectName\s*\(\s*\))"));
    for (auto it = compared.globalMatch(code); it.hasNext();)
        add(it.next().capturedStart());
    static const QRegularExpression helper(QStringLiteral(R"(\bfindControl\s*<)"));
    for (auto it = helper.globalMatch(code); it.hasNext();)
        add(it.next().capturedStart());
    return found;
}

// The look-ups that may stay, each a window's look-up of its own children,
// with the reason: none today. An entry is the file (relative to src/) and
// the text of its line.
struct Allowed
{
    const char *file;
    const char *line;
    const char *reason;
};
const QList<Allowed> kAllowed{};

bool allowed(const QString &file, const QString &line)
{
    for (const Allowed &a : kAllowed)
        if (file == QLatin1String(a.file) && line == QLatin1String(a.line))
            return true;
    return false;
}

} // namespace

class TestNoNameLookups : public QObject
{
    Q_OBJECT

private slots:
    void scanner_data();
    void scanner();
    void sourcesLookUpNoControlByName();
};

void TestNoNameLookups::scanner_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("child by a literal name")
        << QStringLiteral("auto *w = window()->findChild<QLabel *>(\"lblDisplay\");")
        << QList<int>{1};
    QTest::newRow("child by QStringLiteral, over two lines")
        << QStringLiteral("int a;\nauto *w = root->findChild<QComboBox *>(\n    "
                          "QStringLiteral(\"cboAZero\"));")
        << QList<int>{2};
    QTest::newRow("children by a name variable")
        << QStringLiteral("const auto all = findChildren<QWidget *>(name);") << QList<int>{1};
    QTest::newRow("the tests' helper")
        << QStringLiteral("x;\ny;\nfindControl<QProgressBar>(window(), \"ProgressBar4\");")
        << QList<int>{3};
    QTest::newRow("objectName compared, either side")
        << QStringLiteral("if (w->objectName() == QLatin1String(\"Gain\"))\n"
                          "if (QStringLiteral(\"x\") != w->objectName())\n"
                          "if (b->objectName().startsWith(u\"txt\"))")
        << QList<int>{1, 2, 3};
    QTest::newRow("by type only")
        << QStringLiteral("auto *z = w->findChild<dlgZeroing *>(QString(), "
                          "Qt::FindDirectChildrenOnly);\nfindChildren<QWidget *>();\n"
                          "findChild<Foo *>(Qt::FindDirectChildrenOnly);")
        << QList<int>{};
    QTest::newRow("naming a control is no look-up")
        << QStringLiteral("w->setObjectName(QStringLiteral(\"Gain\"));\n"
                          "const QString n = w->objectName();")
        << QList<int>{};
    QTest::newRow("comments and texts are no code")
        << QStringLiteral("// findChild<QLabel *>(\"a\")\n/* objectName() == x\n"
                          "findControl<QWidget>(w, \"b\") */\n"
                          "tell(\"findChild<QLabel *>(\\\"a\\\") // not a comment\");")
        << QList<int>{};
}

void TestNoNameLookups::scanner()
{
    QFETCH(QString, source);
    QFETCH(QList<int>, lines);
    QList<int> found;
    for (const Finding &f : nameLookups(source))
        found << f.line;
    QCOMPARE(found, lines);
}

void TestNoNameLookups::sourcesLookUpNoControlByName()
{
    const QString root = QStringLiteral(TXSETUP_SOURCE_DIR);
    QVERIFY2(QFile::exists(root + QStringLiteral("/shell/form1.cpp")),
             qPrintable(QStringLiteral("no sources at ") + root));
    QStringList problems;
    bool sawMainWindow = false;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString relative = path.mid(root.size() + 1);
        sawMainWindow = sawMainWindow || relative == QLatin1String("shell/form1.cpp");
        for (const Finding &f : nameLookups(QString::fromUtf8(file.readAll()))) {
            if (!allowed(relative, f.text))
                problems << QStringLiteral("src/%1:%2: %3").arg(relative).arg(f.line).arg(f.text);
        }
    }
    QVERIFY(sawMainWindow);
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("controls looked up by name:\n") + problems.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestNoNameLookups)
#include "tst_nonamelookups.moc"
