// The "History" window on the real main window: opened by "History", the
// entries newest first with the parameter's meaning, the unit filter, the
// CSV export and the records with their exports.
#include "formrig.h"
#include "historybackends.h"
#include "historyrig.h"

#include "history/historyexport.h"
#include "history/historymodel.h"
#include "history/historywindow.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Waits for the window's read of a server (on its own thread, in real time)
// to be shown.
bool readShown(HistoryWindow *w)
{
    // With no read under way no further signal is due, and a spy set up now would wait the full 30
    // seconds and fail. A read that was already shown therefore counts as success.
    if (!w->isReading())
        return true;
    // The spy counts only signals sent after it is made. Its wait() runs the event loop so that
    // the result can arrive, and gives false after 30 seconds without one.
    QSignalSpy shown(w, &HistoryWindow::readFinished);
    return shown.wait(30000);
}

} // namespace

// Each test builds its own rig, puts entries in through the fake transport or straight into a
// HistoryStore, then opens the window and checks what its widgets show. A server is read in the
// background, so those tests wait with readShown() or a spy before they look; the tests on a file
// look as soon as the click returns. A slot with a _data partner runs once for each row of it.
class TestHistoryWindow : public QObject
{
    Q_OBJECT
    // The window of a change log whose history is at uri (a server's: its
    // journal database in dir).
    struct ServerRig
    {
        // Members are initialised in the order they are declared, so this reads the environment
        // before the store's initialiser changes it. Declared after the store, it would save the
        // rig's own path and the destructor would restore nothing.
        QByteArray journalWas = qgetenv("TXSETUP_HISTORY_JOURNAL");
        // Comes before the log, whose initialiser takes the clock, transport, prompts and utils
        // out of this rig.
        FormRig f;
        HistoryStore store;
        ChangeLog log;
        // The comma expression sets the journal path first and then passes uri on, so the variable
        // is in place before the store's constructor runs. The directory must outlive the rig,
        // because the journal lies in it; the tests declare it first for that reason.
        ServerRig(const QString &uri, const QTemporaryDir &dir)
            : store((qputenv("TXSETUP_HISTORY_JOURNAL",
                             dir.filePath(QStringLiteral("journal.sqlite")).toUtf8()),
                     uri),
                    HistoryStore::Mode::Read),
              log(f.rig.clock, f.rig.transport, f.rig.prompts, f.rig.utils, store)
        {
            // The name that entriesOnTheServer() expects in the User column.
            log.setUser(QStringLiteral("tech"));
            f.window().attachHistory(store, log);
        }
        // Puts the earlier value back, so that a later test does not get a journal path in a
        // directory that has been removed.
        ~ServerRig() { qputenv("TXSETUP_HISTORY_JOURNAL", journalWas); }
        // mouseClick() delivers the click before it returns, so the window can be asked for right
        // after. A server's entries may still be on their way then: callers use readShown() before
        // they check rows.
        HistoryWindow *open()
        {
            QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton);
            return f.window().historyWindow();
        }
    };

    // The CSV export of a server that is not answering is not written, and
    // says why, when the read gives up.
    static void exportWhilePending(ServerRig &r, HistoryWindow *w, const QTemporaryDir &dir)
    {
        const QString csv = dir.filePath(QStringLiteral("out.csv"));
        // The answer has to be queued before the click, which asks for the file name at once.
        r.f.rig.prompts.answerFiles({csv});
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(w->btnExportCsv, Qt::LeftButton);
        // The caller's server lets a connection wait for 2 seconds, so a click that read the
        // server itself would go over this limit.
        QVERIFY(took.elapsed() < 1000);
        QCOMPARE(w->lblExportStatus->text(), QStringLiteral("Reading the history…"));
        QVERIFY(!w->btnExportCsv->isEnabled()); // one export at a time
        QSignalSpy done(w, &HistoryWindow::readFinished);
        // The window's own read may still be running and sends the same signal when it ends, so
        // one signal does not prove that the export is over. The loop waits on until there is
        // either a file or a message.
        while (!QFileInfo::exists(csv) && r.f.rig.prompts.messageTexts().isEmpty())
            QVERIFY(done.wait(30000));
        QVERIFY(!QFileInfo::exists(csv));
        QVERIFY2(r.f.rig.prompts.messageTexts().join(QString()).contains(
                     QLatin1String("cannot be read now")),
                 qPrintable(r.f.rig.prompts.messageTexts().join(QString())));
        // The "Reading" text must go when the export fails, and the button must come back, or no
        // second try would be possible.
        QCOMPARE(w->lblExportStatus->text(), QString());
        QVERIFY(w->btnExportCsv->isEnabled());
    }

private slots:
    // A server that cannot be reached: the bench goes on, and the window
    // shows what waits to be sent, and how much.
    void waitingForTheServer()
    {
        QTemporaryDir dir;
        // On Unix a host that starts with a slash is taken as the directory of a local socket.
        // This one does not exist, so the connection fails without any network.
        ServerRig r(QStringLiteral("postgresql://txsetup@/txsetup?host=") +
                        dir.filePath(QStringLiteral("no-server")),
                    dir);
        r.f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        // The result is not checked, unlike in entriesOnTheServer(): the entry cannot reach a
        // server here. What matters is that it is kept, which the count of 1 shows.
        r.log.flush();
        QCOMPARE(r.log.sink().waitingForServer(), 1);
        QVERIFY(r.f.rig.prompts.messageTexts().isEmpty()); // nothing stops the bench
        HistoryWindow *w = r.open();
        QVERIFY(w && w->isVisible());
        QVERIFY(readShown(w));
        QVERIFY(w->lblServerStatus->isVisible());
        QVERIFY2(w->lblServerStatus->text().contains(QLatin1String("1 change(s) and record(s)")),
                 qPrintable(w->lblServerStatus->text()));
        QVERIFY(w->lblServerStatus->text().contains(QLatin1String("cannot be read now")));
        QCOMPARE(w->tblWaiting->rowCount(), 1);
        QCOMPARE(w->tblWaiting->item(0, HistoryModel::Command)->text(),
                 QStringLiteral("!SE 04 100"));
        // The model has only what was read from the server. The unsent entry is in tblWaiting
        // alone, so it is not shown twice.
        QCOMPARE(w->model()->rowCount(), 0);
        // The filter takes the waiting entries too.
        w->txtUnitFilter->setText(QStringLiteral("99999999"));
        QTest::mouseClick(w->btnApplyFilter, Qt::LeftButton);
        QVERIFY(readShown(w));
        QCOMPARE(w->tblWaiting->rowCount(), 0);
        // The status does not go with the filtered rows: the server still cannot be read, even
        // when no waiting entry matches.
        QVERIFY(w->lblServerStatus->isVisible());
    }

    // The server's entries in the window, nothing waiting.
    void entriesOnTheServer()
    {
        REQUIRE_TEST_SERVER();
        TestServerDatabase db;
        QVERIFY2(!db.uri().isEmpty(), qPrintable(db.error()));
        QTemporaryDir dir;
        ServerRig r(db.uri(), dir);
        r.f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        // Must succeed, since an entry that was not delivered would show up as waiting and not in
        // the model.
        QVERIFY(r.log.flush());
        QCOMPARE(r.log.sink().waitingForServer(), 0);
        HistoryWindow *w = r.open();
        QVERIFY(w);
        QVERIFY(readShown(w));
        // With the server read and nothing waiting, both the status and the waiting table are
        // hidden, not merely empty.
        QVERIFY(!w->lblServerStatus->isVisible());
        QVERIFY(!w->tblWaiting->isVisible());
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->model()->index(0, HistoryModel::Command).data().toString(),
                 QStringLiteral("!SE 04 100"));
        QCOMPARE(w->model()->index(0, HistoryModel::User).data().toString(),
                 QStringLiteral("tech"));
        QCOMPARE(w->model()->index(0, HistoryModel::Result).data().toString(),
                 QStringLiteral("OK"));

        // The CSV export reads all the filter takes, then writes it.
        const QString csv = dir.filePath(QStringLiteral("out.csv"));
        r.f.rig.prompts.answerFiles({csv});
        // Made after the first read was shown, so the signal it catches belongs to the export's
        // read.
        QSignalSpy written(w, &HistoryWindow::readFinished);
        QTest::mouseClick(w->btnExportCsv, Qt::LeftButton);
        QVERIFY(written.wait(30000));
        QVERIFY2(w->lblExportStatus->text().contains(QDir::toNativeSeparators(csv)),
                 qPrintable(w->lblExportStatus->text()));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Each line ends with a line break, so two lines split into three parts, the last of them
        // empty. A second entry would make it four.
        QCOMPARE(lines.size(), 3); // header, one entry, the end
        QVERIFY(lines.at(1).contains("!SE 04 100"));
    }

    // The filters by site, bench and user, alone and together, in a file
    // and on a server alike.
    void filtersBySiteBenchAndUser_data()
    {
        // An empty site, bench or user means that this filter is not set. The commands are listed
        // in the order the window must show them, newest first.
        QTest::addColumn<QString>("backEnd");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("bench");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("commands");
        // Five cases for each of the two back ends, ten rows in all, with the same expected
        // commands for both.
        for (const char *backEnd : {"sqlite", "postgresql"}) {
            QTest::addRow("%s: a site", backEnd) << backEnd << "plant-1"
                                                 << ""
                                                 << "" << QStringList{"!SE 01 2", "!SE 01 1"};
            QTest::addRow("%s: a bench", backEnd) << backEnd << ""
                                                  << "b3"
                                                  << "" << QStringList{"!SE 01 3"};
            QTest::addRow("%s: a user", backEnd) << backEnd << ""
                                                 << ""
                                                 << "ann" << QStringList{"!SE 01 3", "!SE 01 1"};
            QTest::addRow("%s: a site and a user", backEnd) << backEnd << "plant-1"
                                                            << ""
                                                            << "ann" << QStringList{"!SE 01 1"};
            // A name that matches nothing must give an empty list and not fall back to the
            // unfiltered one.
            QTest::addRow("%s: nobody", backEnd) << backEnd << ""
                                                 << ""
                                                 << "nobody" << QStringList{};
        }
    }
    void filtersBySiteBenchAndUser()
    {
        QFETCH(QString, backEnd);
        QFETCH(QString, site);
        QFETCH(QString, bench);
        QFETCH(QString, user);
        QFETCH(QStringList, commands);
        QTemporaryDir dir;
        // Declared out here so that the database outlives the rig and the window, which are made
        // later and so destroyed earlier.
        std::unique_ptr<TestServerDatabase> server;
        QString at = dir.filePath(QStringLiteral("history.sqlite"));
        if (backEnd == QLatin1String("postgresql")) {
            // Asked for in this branch only, so the sqlite rows run without a server.
            REQUIRE_TEST_SERVER();
            server = std::make_unique<TestServerDatabase>();
            at = server->uri();
            QVERIFY2(!at.isEmpty(), qPrintable(server->error()));
        }
        {
            // The block closes the writing store before the rig opens the same history for
            // reading.
            HistoryStore writer(at);
            // The rows overlap so that a combined filter differs from each of its parts: plant-1
            // takes commands 1 and 2, ann takes 1 and 3, and both together leave only 1.
            const struct
            {
                const char *site, *bench, *user, *command;
            } rows[] = {{"plant-1", "b1", "ann", "!SE 01 1"},
                        {"plant-1", "b2", "bob", "!SE 01 2"},
                        {"plant-2", "b3", "ann", "!SE 01 3"}};
            for (const auto &row : rows) {
                ChangeEntry e;
                // Appends can fall in the same millisecond, yet the expected lists put the later
                // one first. The order shown therefore cannot rest on the time alone.
                e.utcMs = QDateTime::currentMSecsSinceEpoch();
                e.site = QString::fromLatin1(row.site);
                e.bench = QString::fromLatin1(row.bench);
                e.user = QString::fromLatin1(row.user);
                e.command = QString::fromLatin1(row.command);
                e.outcome = ChangeEntry::Outcome::Ok;
                QVERIFY2(writer.append(e), qPrintable(writer.lastError()));
            }
        }
        ServerRig r(at, dir);
        // Made directly and not through the main window's button, since only the filter fields and
        // the model matter here. It refers to the rig's store and log, so it is declared after the
        // rig and goes first.
        HistoryWindow w(r.store, r.log, r.f.rig.prompts);
        w.txtSiteFilter->setText(site);
        w.txtBenchFilter->setText(bench);
        w.txtUserFilter->setText(user);
        QTest::mouseClick(w.btnApplyFilter, Qt::LeftButton);
        QVERIFY(readShown(&w));
        QStringList shown;
        for (int row = 0; row < w.model()->rowCount(); ++row)
            shown << w.model()->index(row, HistoryModel::Command).data().toString();
        // Compares the order as well as the contents: for plant-1 the list must be "!SE 01 2",
        // then "!SE 01 1".
        QCOMPARE(shown, commands);
    }

    // A server that takes the connection and never answers: the window and
    // the program go on (a timer keeps firing) while it is read, the status
    // says so and then that it cannot be read; closing the window during a
    // read returns at once.
    void staysLiveWhileTheServerDoesNotAnswer()
    {
        QTcpServer silent; // listens, never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        // The connect timeout ends each read after about 2 seconds. That keeps the test short but
        // leaves a clear gap to the limits of 1000 ms, which only a call that does not wait for
        // the server can meet.
        ServerRig r(QStringLiteral("postgresql://txsetup@127.0.0.1:%1/txsetup?connect_timeout=2")
                        .arg(silent.serverPort()),
                    dir);
        int ticks = 0;
        QTimer timer;
        // The timer fires only while this thread's event loop runs, so the count shows whether the
        // program was held up.
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer took;
        took.start();
        HistoryWindow *w = r.open();
        QVERIFY(w && w->isVisible());
        QVERIFY(took.elapsed() < 1000); // well before the connect timeout
        QVERIFY(w->isReading());
        QVERIFY2(w->lblServerStatus->isVisible() &&
                     w->lblServerStatus->text().contains(QStringLiteral("Reading the history…")),
                 qPrintable(w->lblServerStatus->text()));
        // The export waits for its own read too.
        exportWhilePending(r, w, dir);
        // A failed check in exportWhilePending() returns from that function only, so this test has
        // to stop itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(readShown(w));
        // At one tick per 20 ms, a wait of about 2 seconds gives up to 100 ticks. The low bound
        // leaves room for a slow machine and still fails if the loop stood still.
        QVERIFY(ticks > 5); // the event loop ran all along
        QVERIFY2(w->lblServerStatus->text().contains(QLatin1String("cannot be read now")),
                 qPrintable(w->lblServerStatus->text()));
        QVERIFY(!w->lblServerStatus->text().contains(QStringLiteral("Reading the history…")));
        QCOMPARE(w->model()->rowCount(), 0);

        // Read again and closed during the read: it goes at once.
        QTest::mouseClick(w->btnApplyFilter, Qt::LeftButton);
        QVERIFY(w->isReading());
        // Turns null when the window is deleted, so the check below does not touch a dead object.
        const QPointer<HistoryWindow> closed = w;
        took.restart();
        FormRig::closeFromTitleBar(w);
        r.f.rig.clock.yieldEvents();
        QVERIFY(!closed);
        // Less than the connect timeout, so closing cannot have waited for the read to end.
        QVERIFY(took.elapsed() < 1000);
    }

    // A read superseded by a newer filter is not shown.
    void supersededReadIsNotShown()
    {
        REQUIRE_TEST_SERVER();
        TestServerDatabase db;
        QVERIFY2(!db.uri().isEmpty(), qPrintable(db.error()));
        QTemporaryDir dir;
        {
            HistoryStore writer(db.uri());
            // One entry for each unit, so the single row shown at the end tells which of the two
            // reads was taken.
            for (const char *unit : {"AAAA0001", "BBBB0002"}) {
                ChangeEntry e;
                e.utcMs = QDateTime::currentMSecsSinceEpoch();
                e.unitId = QString::fromLatin1(unit);
                e.command = QStringLiteral("!SE 01 1");
                e.outcome = ChangeEntry::Outcome::Ok;
                QVERIFY2(writer.append(e), qPrintable(writer.lastError()));
            }
        }
        ServerRig r(db.uri(), dir);
        HistoryWindow w(r.store, r.log, r.f.rig.prompts);
        // Made before the first refresh(), so that a signal from either read is counted.
        QSignalSpy shown(&w, &HistoryWindow::readFinished);
        w.txtUnitFilter->setText(QStringLiteral("AAAA0001"));
        w.refresh();
        w.txtUnitFilter->setText(QStringLiteral("BBBB0002"));
        // Nothing runs the event loop between the two calls, so the second filter is set before
        // the first read's result can be shown.
        w.refresh();
        QVERIFY(shown.wait(30000));
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.model()->index(0, HistoryModel::UnitId).data().toString(),
                 QStringLiteral("BBBB0002"));
        QVERIFY(!w.isReading());
        // The superseded read sends no signal of its own. Code that waits for readFinished can
        // therefore take it as the newest filter's result.
        QCOMPARE(shown.count(), 1);
    }

    void controlsAndOpening()
    {
        FormRig f;
        QVERIFY(!f.window().cmdHistory->isEnabled()); // nothing attached yet
        HistoryRig h(f.rig);
        f.window().attachHistory(h.store, h.log);
        QVERIFY(!f.window().historyWindow()); // made when first opened

        f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        f.rig.transport.SendNRecieve(QStringLiteral("!SU"));
        h.log.flush(); // the writer has caught up
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton);
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w && w->isVisible());
        // Looks the widgets up by object name, and a failure prints the name that was not found.
        // Renaming one of these in the window breaks this list.
        for (const char *name :
             {"txtUnitFilter", "dtFrom", "dtTo", "btnApplyFilter", "tblHistory", "btnExportCsv",
              "lstRecords", "btnExportRecordCsv", "btnExportRecordPdf"})
            QVERIFY2(w->findChild<QWidget *>(QLatin1String(name)), name);
        QCOMPARE(w->objectName(), QStringLiteral("History"));
        HistoryModel *m = w->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, HistoryModel::Command).data().toString(), QStringLiteral("!SU"));
        QCOMPARE(m->index(1, HistoryModel::Command).data().toString(),
                 QStringLiteral("!SE 04 100"));
        QCOMPARE(m->index(1, HistoryModel::Meaning).data().toString(),
                 HistoryExport::meaningOfCommand(QStringLiteral("!SE 04 100")));
        // The comparison above would also pass if both sides were empty; this rules that out.
        QVERIFY(!m->index(1, HistoryModel::Meaning).data().toString().isEmpty());
        QCOMPARE(m->index(1, HistoryModel::Result).data().toString(), QStringLiteral("OK"));

        // Closed, it goes; opened again, a new window shows the log as it
        // is now.
        const QPointer<HistoryWindow> closed = w;
        FormRig::closeFromTitleBar(w);
        // Gives the closed window's removal its turn in the event loop before the pointer is
        // checked.
        f.rig.clock.yieldEvents();
        QVERIFY(!closed);
        QVERIFY(!f.window().historyWindow());
        // Sent while no history window exists, so the third row can only come from the log and not
        // from an earlier window's model.
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton);
        w = f.window().historyWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->model()->rowCount(), 3);
        QCOMPARE(w->model()->index(0, HistoryModel::Command).data().toString(),
                 QStringLiteral("!SE 04 200"));

        // Closing the main window closes it.
        const QPointer<HistoryWindow> open = w;
        f.window().close();
        // Either outcome will do: the window may be deleted already, or only hidden with its
        // deletion still to come.
        QVERIFY(!open || !open->isVisible());
    }

    void unitFilterAndExport()
    {
        FormRig f;
        HistoryRig h(f.rig);
        f.window().attachHistory(h.store, h.log);
        // An entry carries the unit last read from the instrument. The first command is logged
        // under the rig's initial unit ID and the second under ABCDEF01, so the filter has one of
        // each to tell apart.
        f.rig.ops.ShowUnitId();
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        f.rig.instrument.setUnitIdReply(QStringLiteral("ABCDEF01"));
        // Changing the reply is not enough; the new ID has to be read before the next command is
        // sent.
        f.rig.ops.ShowUnitId();
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        h.log.flush();
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton);
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w);
        w->txtUnitFilter->setText(QStringLiteral("ABCDEF01"));
        QTest::mouseClick(w->btnApplyFilter, Qt::LeftButton);
        // Checked straight after the click, without readShown(), as this history is a local file.
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->model()->index(0, HistoryModel::Command).data().toString(),
                 QStringLiteral("!SE 04 200"));

        const QString csv = h.dir.filePath(QStringLiteral("out.csv"));
        f.rig.prompts.answerFiles({csv});
        QTest::mouseClick(w->btnExportCsv, Qt::LeftButton);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // header, one entry, the end
        QVERIFY(lines.at(1).contains("ABCDEF01"));
        QVERIFY(lines.at(1).contains("!SE 04 200"));
    }

    void recordExports()
    {
        FormRig f;
        HistoryRig h(f.rig);
        f.window().attachHistory(h.store, h.log);
        // These three steps make one calibration record: the parameter is read, changed to 9900
        // and saved. The list must hold that one record and not a line for each command.
        f.rig.transport.SendNRecieve(QStringLiteral("!VE 30"));
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 30 9900"));
        f.rig.ops.SaveCalibration();
        h.log.flush();
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton);
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w);
        QCOMPARE(w->lstRecords->count(), 1);
        // Nothing selected: told, nothing asked.
        QTest::mouseClick(w->btnExportRecordCsv, Qt::LeftButton);
        // No file answer has been queued yet; the message must come before any file dialog.
        QCOMPARE(f.rig.prompts.messageTexts(),
                 QStringList{QStringLiteral("Select a calibration record first.")});
        w->lstRecords->setCurrentRow(0);
        const QString csv = h.dir.filePath(QStringLiteral("record.csv"));
        const QString pdf = h.dir.filePath(QStringLiteral("record.pdf"));
        // The answers are used up in order, so the CSV click must come before the PDF click.
        f.rig.prompts.answerFiles({csv, pdf});
        QTest::mouseClick(w->btnExportRecordCsv, Qt::LeftButton);
        QTest::mouseClick(w->btnExportRecordPdf, Qt::LeftButton);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        // The end of the row for parameter 30: the new value, then "yes" because it was changed.
        QVERIFY(c.readAll().contains(",9900,yes\r\n"));
        QFile p(pdf);
        QVERIFY(p.open(QIODevice::ReadOnly));
        // A PDF file starts with these five characters; the content is not looked at further.
        QVERIFY(p.read(5) == "%PDF-");
    }

    // A history that names a parameter the instrument does not have (a
    // damaged or another program's database TXSETUP_HISTORY points at):
    // the window shows it and exports it.
    void rowsNamingAParameterThatIsNotThere()
    {
        FormRig f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            // Written straight into a store, which takes any parameter number. The block closes it
            // before HistoryRig opens the same file.
            HistoryStore store(path);
            ChangeEntry e;
            e.utcMs = QDateTime::currentMSecsSinceEpoch();
            e.command = QStringLiteral("!SE 99 1");
            e.outcome = ChangeEntry::Outcome::Ok;
            QVERIFY(store.append(e));
            CalibrationRecord r;
            r.operation = QStringLiteral("Calibration change");
            r.outcome = QStringLiteral("success");
            // Each value is the parameter number, the value before and the value after. 99 goes
            // from 1 to 2 and counts as changed; -7 stays at 3 and does not.
            r.values = {{99, QStringLiteral("1"), QStringLiteral("2")},
                        {-7, QStringLiteral("3"), QStringLiteral("3")}};
            QVERIFY(store.append(r));
        }
        HistoryRig h(f.rig, path);
        f.window().attachHistory(h.store, h.log);
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton); // made when opened
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w);
        QCOMPARE(w->model()->rowCount(), 1);
        // A command without a known meaning gives an empty cell, and the row itself stays.
        QCOMPARE(w->model()->index(0, HistoryModel::Meaning).data().toString(), QString());
        QCOMPARE(w->lstRecords->count(), 1);
        w->lstRecords->setCurrentRow(0);
        const QString csv = h.dir.filePath(QStringLiteral("record.csv"));
        const QString pdf = h.dir.filePath(QStringLiteral("record.pdf"));
        const QString entries = h.dir.filePath(QStringLiteral("entries.csv"));
        // One answer for each of the three clicks below, in the same order.
        f.rig.prompts.answerFiles({csv, pdf, entries});
        QTest::mouseClick(w->btnExportRecordCsv, Qt::LeftButton);
        QTest::mouseClick(w->btnExportRecordPdf, Qt::LeftButton);
        QTest::mouseClick(w->btnExportCsv, Qt::LeftButton);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray rows = c.readAll();
        // The line break in front ties the number to the start of the row. The empty second field
        // is the missing meaning and the last field is "yes" only for a changed value, so the
        // unchanged -7 ends in a bare comma.
        QVERIFY(rows.contains("\r\n99,,1,2,yes\r\n"));
        QVERIFY(rows.contains("\r\n-7,,3,3,\r\n"));
        QFile p(pdf);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QVERIFY(p.read(5) == "%PDF-");
        QFile e(entries);
        QVERIFY(e.open(QIODevice::ReadOnly));
        // The two commas after the command enclose the empty meaning.
        QVERIFY(e.readAll().contains(",!SE 99 1,,"));
        QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    }

    // Each export's dialog offers a name that says what the file holds, and
    // the window says where the file went, only once it is written.
    void exportsSayWhatAndWhere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("unit"); // the record's unit, and the filter
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QDate>("from"); // invalid: the filter's first day
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("name");
        // A record's file is named after the day the record started, 01012027, and not after the
        // filter's last day, which would give 31012027.
        QTest::newRow("the record as PDF")
            << "btnExportRecordPdf"
            << "00123456"
            << "" << QDate() << QDate(2027, 1, 31) << "00123456_01012027_record.pdf";
        QTest::newRow("the record as CSV")
            << "btnExportRecordCsv"
            << "00123456"
            << "" << QDate() << QDate(2027, 1, 31) << "00123456_01012027_record.csv";
        // An empty unit ID gets a fixed word, so that the name does not begin with an underscore.
        QTest::newRow("a record of an unknown unit")
            << "btnExportRecordPdf"
            << ""
            << "" << QDate() << QDate(2027, 1, 31) << "unknown-unit_01012027_record.pdf";
        // Both dots and the slash each become an underscore, so "../x" turns into "___x" and the
        // name has no path in it.
        QTest::newRow("a unit ID that would leave the folder")
            << "btnExportRecordPdf"
            << "../x"
            << "" << QDate() << QDate(2027, 1, 31) << "___x_01012027_record.pdf";
        QTest::newRow("the log of one unit up to a day")
            << "btnExportCsv"
            << "00123456"
            << "00123456" << QDate() << QDate(2027, 1, 31) << "00123456_31012027_history.csv";
        // The name follows the filter and not the entries found: all-units, although the only
        // entry is of 00123456. The date 1 February also fixes the order, with the day before the
        // month: 01022027.
        QTest::newRow("the log of every unit")
            << "btnExportCsv"
            << "00123456"
            << "" << QDate() << QDate(2027, 2, 1) << "all-units_01022027_history.csv";
        // With a first day set, both days are in the name, joined by a hyphen.
        QTest::newRow("the log between two days")
            << "btnExportCsv"
            << "00123456"
            << "00123456" << QDate(2027, 1, 1) << QDate(2027, 1, 31)
            << "00123456_01012027-31012027_history.csv";
    }

    void exportsSayWhatAndWhere()
    {
        QFETCH(QString, button);
        QFETCH(QString, unit);
        QFETCH(QString, filter);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, name);
        FormRig f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            HistoryStore store(path);
            ChangeEntry e;
            e.utcMs = 1798761600000 + 5000; // 2027-01-01 00:00:05 UTC
            e.unitId = unit;
            e.command = QStringLiteral("!SE 30 9900");
            e.outcome = ChangeEntry::Outcome::Ok;
            QVERIFY(store.append(e));
            CalibrationRecord r;
            // Midnight UTC on purpose: in a time zone behind UTC the local day is still 31
            // December 2026, so the expected 01012027 holds there only if the name uses the UTC
            // day.
            r.startedMs = 1798761600000; // 2027-01-01 00:00 UTC
            r.endedMs = r.startedMs + 9000;
            r.unitId = unit;
            r.operation = QStringLiteral("Gain tweak");
            r.outcome = QStringLiteral("success");
            r.values = {{30, QStringLiteral("10000"), QStringLiteral("9900")}};
            QVERIFY(store.append(r));
        }
        HistoryRig h(f.rig, path);
        f.window().attachHistory(h.store, h.log);
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton); // made when opened
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w);
        w->txtUnitFilter->setText(filter);
        // An invalid date leaves dtFrom as the window set it, which is the case where the name has
        // the last day alone.
        if (from.isValid())
            w->dtFrom->setDate(from);
        w->dtTo->setDate(to);
        QTest::mouseClick(w->btnApplyFilter, Qt::LeftButton);
        // The record exports need a selected record. It is chosen after the filter is applied, so
        // that it comes from the final list.
        w->lstRecords->setCurrentRow(0);
        auto *export_ = w->findChild<QPushButton *>(button);
        QVERIFY(export_);
        // Collects the names of all save dialogs so far, not just the latest. It is compared after
        // the first export only, when there must be exactly one.
        const auto offered = [&] {
            QStringList names;
            for (const ScriptedPrompts::Shown &shown : f.rig.prompts.shown())
                if (shown.kind == ScriptedPrompts::Shown::Kind::SaveFile)
                    names << shown.request.fileName;
            return names;
        };

        // Written: the name offered, the status with the path.
        const QString file = dir.filePath(name);
        f.rig.prompts.answerFiles({file});
        QTest::mouseClick(export_, Qt::LeftButton);
        QCOMPARE(offered(), QStringList{name});
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(w->lblExportStatus->text(),
                 QStringLiteral("Saved to ") + QDir::toNativeSeparators(file));
        QVERIFY(f.rig.prompts.messageTexts().isEmpty());

        // Cancelled: no status of an earlier file.
        f.rig.prompts.answerFiles({std::nullopt});
        QTest::mouseClick(export_, Qt::LeftButton);
        QCOMPARE(w->lblExportStatus->text(), QString());

        // Not written: told, and no status.
        QTest::mouseClick(export_, Qt::LeftButton); // a status to lose first
        // The first answer can be written and sets a status. The second lies in a folder that does
        // not exist, so its export fails and must clear that status again.
        f.rig.prompts.answerFiles({file, dir.filePath(QStringLiteral("no/such/folder/x"))});
        QTest::mouseClick(export_, Qt::LeftButton);
        QTest::mouseClick(export_, Qt::LeftButton);
        // Exactly one message: the successful export just before says nothing through a message
        // box.
        QCOMPARE(f.rig.prompts.messageTexts().size(), 1);
        QVERIFY(f.rig.prompts.messageTexts().front().startsWith(
            QLatin1String("The file could not be written: ")));
        QCOMPARE(w->lblExportStatus->text(), QString());
    }

    // The meaning column is as wide as the longest meaning.
    void meaningsAreNotCutOff()
    {
        FormRig f;
        HistoryRig h(f.rig);
        f.window().attachHistory(h.store, h.log);
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 53 5000"));
        h.log.flush();
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton); // made when opened
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w);
        const QString meaning = w->model()->index(0, HistoryModel::Meaning).data().toString();
        QCOMPARE(meaning, QStringLiteral("negative breakpoint 1, correction bits"));
        // The width is measured in the table's own font and must be greater than the text, not
        // equal to it, as a cell also needs some room around its text.
        QVERIFY(w->tblHistory->columnWidth(HistoryModel::Meaning) >
                w->tblHistory->fontMetrics().horizontalAdvance(meaning));
    }
};

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included here, after the class is complete.
QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
