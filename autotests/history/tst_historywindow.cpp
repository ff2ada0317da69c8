// The "History" window on the real main window: opened by "History", the
// entries newest first with the parameter's meaning, the unit filter, the
// CSV export and the records with their exports.
#include "formrig.h"
#include "historyrig.h"

#include "history/historyexport.h"
#include "history/historymodel.h"
#include "history/historywindow.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

class TestHistoryWindow : public QObject
{
    Q_OBJECT
private slots:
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
        QVERIFY(!m->index(1, HistoryModel::Meaning).data().toString().isEmpty());
        QCOMPARE(m->index(1, HistoryModel::Result).data().toString(), QStringLiteral("OK"));

        // Closed, it goes; opened again, a new window shows the log as it
        // is now.
        const QPointer<HistoryWindow> closed = w;
        FormRig::closeFromTitleBar(w);
        f.rig.clock.yieldEvents();
        QVERIFY(!closed);
        QVERIFY(!f.window().historyWindow());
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
        QVERIFY(!open || !open->isVisible());
    }

    void unitFilterAndExport()
    {
        FormRig f;
        HistoryRig h(f.rig);
        f.window().attachHistory(h.store, h.log);
        f.rig.ops.ShowUnitId();
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        f.rig.instrument.setUnitIdReply(QStringLiteral("ABCDEF01"));
        f.rig.ops.ShowUnitId();
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        h.log.flush();
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton);
        HistoryWindow *w = f.window().historyWindow();
        QVERIFY(w);
        w->txtUnitFilter->setText(QStringLiteral("ABCDEF01"));
        QTest::mouseClick(w->btnApplyFilter, Qt::LeftButton);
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
        QCOMPARE(f.rig.prompts.messageTexts(),
                 QStringList{QStringLiteral("Select a calibration record first.")});
        w->lstRecords->setCurrentRow(0);
        const QString csv = h.dir.filePath(QStringLiteral("record.csv"));
        const QString pdf = h.dir.filePath(QStringLiteral("record.pdf"));
        f.rig.prompts.answerFiles({csv, pdf});
        QTest::mouseClick(w->btnExportRecordCsv, Qt::LeftButton);
        QTest::mouseClick(w->btnExportRecordPdf, Qt::LeftButton);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        QVERIFY(c.readAll().contains(",9900,yes\r\n"));
        QFile p(pdf);
        QVERIFY(p.open(QIODevice::ReadOnly));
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
            HistoryStore store(path);
            ChangeEntry e;
            e.utcMs = QDateTime::currentMSecsSinceEpoch();
            e.command = QStringLiteral("!SE 99 1");
            e.outcome = ChangeEntry::Outcome::Ok;
            QVERIFY(store.append(e));
            CalibrationRecord r;
            r.operation = QStringLiteral("Calibration change");
            r.outcome = QStringLiteral("success");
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
        QCOMPARE(w->model()->index(0, HistoryModel::Meaning).data().toString(), QString());
        QCOMPARE(w->lstRecords->count(), 1);
        w->lstRecords->setCurrentRow(0);
        const QString csv = h.dir.filePath(QStringLiteral("record.csv"));
        const QString pdf = h.dir.filePath(QStringLiteral("record.pdf"));
        const QString entries = h.dir.filePath(QStringLiteral("entries.csv"));
        f.rig.prompts.answerFiles({csv, pdf, entries});
        QTest::mouseClick(w->btnExportRecordCsv, Qt::LeftButton);
        QTest::mouseClick(w->btnExportRecordPdf, Qt::LeftButton);
        QTest::mouseClick(w->btnExportCsv, Qt::LeftButton);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray rows = c.readAll();
        QVERIFY(rows.contains("\r\n99,,1,2,yes\r\n"));
        QVERIFY(rows.contains("\r\n-7,,3,3,\r\n"));
        QFile p(pdf);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QVERIFY(p.read(5) == "%PDF-");
        QFile e(entries);
        QVERIFY(e.open(QIODevice::ReadOnly));
        QVERIFY(e.readAll().contains(",!SE 99 1,,"));
        QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
