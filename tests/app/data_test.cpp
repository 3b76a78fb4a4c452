// The commands of numeric data in the desktop program: Import .ARFF...,
// Import Data... with its preview, and Discretize... with the cuts of
// another table.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "veltrane/algorithms/arff.h"
#include "veltrane/algorithms/discretize.h"
#include "app/commands.h"
#include "app/data_dialogs.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

// This returns the first open document with this title, or null when none has it.
CDocument* Find(KestrunApp& app, const QString& title)
{
    for (CDocument* doc : app.documents())
        if (doc->title() == title)
            return doc;
    return nullptr;
}

template <typename T>
T* Child(QDialog& dialog, const char* name)
{
    // This looks a widget up by its object name inside the dialog and gives null if none matches.
    // Callers that dereference the result without a check depend on the dialog naming its widgets
    // that way.
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

// These tests run the data commands through the application fixture. Dialogs are answered by
// handlers queued in f.dialogs, and file choices come from a stubbed chooser.
class DataTest : public QObject {
    Q_OBJECT
private slots:
    void importArff();
    void importDataWithPreview();
    void discretizeWithItsOwnCutsAndAnothersCuts();
};

void DataTest::importArff()
{
    AppFixture f;
    QString next;
    QStringList filters;
    // The stub records each filter it is asked with and returns whatever path next holds at that
    // moment. An empty next plays the part of Cancel.
    SetFileChooser({[&](QWidget*, const QString& filter) {
                        filters.append(filter);
                        return next;
                    },
                    {}});
    next = ExamplePath("weather.arff");
    QVERIFY(f.enabled(cmd::ImportArff));
    QVERIFY(f.run(cmd::ImportArff));
    QCOMPARE(filters, QStringList{Q("ARFF files (*.arff)")});
    auto* doc = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled0.d")));
    QVERIFY(doc);
    std::string expected;
    RecordingSink quiet;
    // The expected text comes from the library's own ARFF import of the same file, so the command
    // must show exactly what ImportArff produces.
    QVERIFY(ImportArff(f.read(next).toStdString(), "w", ArffOptions(), quiet, expected));
    QCOMPARE(doc->ViewText(), expected);
    // The new table has never been saved, so it starts out modified.
    QVERIFY(doc->isModified());
    QVERIFY(AppFixture::waitIdle(doc));
    QVERIFY(doc->loaded && !doc->inError);
    QCOMPARE(doc->table.exampleCount, 14);

    // A malformed file: one message naming the file and the line, nothing made.
    next = f.write(Q("bad.arff"), "@relation r\n@attribute a numeric\n@data\nhot\n");
    QVERIFY(f.run(cmd::ImportArff));
    QCOMPARE(f.texts(), QStringList{next + Q(", line 4: the attribute 'a' is numeric, but the value is 'hot'.")});
    next = f.dir.filePath(Q("missing.arff"));
    QVERIFY(f.run(cmd::ImportArff));
    // The unreadable file adds a second message to the one from the malformed file before it.
    QCOMPARE(f.sink.shown.size(), size_t(2));
    QVERIFY(f.texts()[1].startsWith(next + Q(": the file cannot be read")));
    next.clear();  // Cancel
    QVERIFY(f.run(cmd::ImportArff));
    QCOMPARE(f.app->documents().size(), 1);
    // Neither failure nor Cancel made a document or used up an untitled number. Untitled0.d is
    // still the only one.
    QCOMPARE(f.app->untitledCounter, 1);
}

void DataTest::importDataWithPreview()
{
    AppFixture f;
    const QString path =
        f.write(Q("people.csv"), "name;\"home town\";class\r\n\"Smith, John\";\"New York\";yes\r\nAnn;;no\r\n");
    SetFileChooser({[&](QWidget*, const QString&) { return path; }, {}});

    // The preview shows the rows as they will be read; choosing the first
    // column as the decision and no header changes it.
    QStringList seen;
    f.dialogs.push_back([&](QDialog& dialog) {
        auto* preview = Child<QTableWidget>(dialog, "preview");
        auto* decision = Child<QComboBox>(dialog, "decision");
        if (!preview || !decision)
            return static_cast<int>(QDialog::Rejected);
        // By default the last column is marked as the decision. The empty field shows as ?, and
        // the two data rows show without the header row.
        seen << preview->horizontalHeaderItem(2)->text() << preview->item(0, 0)->text() << preview->item(1, 1)->text()
             << QString::number(preview->rowCount()) << decision->currentText();
        // Index 0 makes the name column the decision instead, which is shown by the "(decision)"
        // mark moving to the first header.
        decision->setCurrentIndex(0);
        seen << preview->horizontalHeaderItem(0)->text();
        return static_cast<int>(QDialog::Accepted);
    });
    QVERIFY(f.run(cmd::ImportData));
    QCOMPARE(f.dialogsShown, QStringList{Q("Import Data")});
    QCOMPARE(seen, (QStringList{Q("class (decision)"), Q("Smith, John"), Q("?"), Q("2"), Q("class"),
                                Q("name (decision)")}));
    auto* doc = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled0.d")));
    QVERIFY(doc);
    QCOMPARE(doc->ViewText(),
             std::string("< D A A > \r\n[ name home_town class ]\r\nSmith%2C_John New_York yes ;\r\nAnn ? no ;\r\n"));
    QVERIFY(AppFixture::waitIdle(doc));
    QVERIFY(doc->loaded && !doc->inError);

    // A ragged file: the dialog says why and OK is disabled; Cancel makes nothing.
    const QString ragged = f.write(Q("ragged.csv"), "a,b\n1,2\n3\n");
    SetFileChooser({[&](QWidget*, const QString&) { return ragged; }, {}});
    QString message;
    bool okEnabled = true;
    f.dialogs.push_back([&](QDialog& dialog) {
        message = Child<QLabel>(dialog, "message")->text();
        // OK is read as disabled when the file is ragged. The handler then rejects, so the test
        // can check that nothing was made.
        okEnabled = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    QVERIFY(f.run(cmd::ImportData));
    // The third line holds one field where the header holds two.
    QCOMPARE(message, ragged + Q(", line 3: 1 field, where the first row has 2."));
    QVERIFY(!okEnabled);
    QCOMPARE(f.app->documents().size(), 1);
    QVERIFY(f.sink.shown.empty());
}

void DataTest::discretizeWithItsOwnCutsAndAnothersCuts()
{
    AppFixture f;
    CTableDoc* training =
        f.openTable(f.write(Q("train.d"), "< a a d >\n[ x name class ]\n1 p a ;\n2 q a ;\n3 r b ;\n4 s b ;\n"));
    QVERIFY(training && training->loaded);
    QVERIFY(f.enabled(cmd::Discretize));

    // The numeric column is checked, the other not; the bins follow the method.
    QStringList seen;
    f.dialogs.push_back([&](QDialog& dialog) {
        auto* columns = Child<QListWidget>(dialog, "columns");
        auto* method = Child<QComboBox>(dialog, "method");
        auto* bins = Child<QSpinBox>(dialog, "bins");
        // The list has two items because the decision column is left out. The check states are 2
        // for the numeric x and 0 for name. The bin count is off for the default method.
        seen << QString::number(columns->count()) << QString::number(columns->item(0)->checkState())
             << QString::number(columns->item(1)->checkState()) << QString::number(bins->isEnabled());
        // Choosing equal width turns on the bin count. With 3 bins over x from 1 to 4, the width
        // is 1, which gives cuts at 2 and 3.
        method->setCurrentIndex(1);  // equal width
        bins->setValue(3);
        seen << QString::number(bins->isEnabled());
        return static_cast<int>(QDialog::Accepted);
    });
    QVERIFY(f.run(cmd::Discretize));
    QCOMPARE(seen, (QStringList{Q("2"), Q("2"), Q("0"), Q("0"), Q("1")}));
    auto* cut = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled0.d")));
    QVERIFY(cut);
    // A value equal to a cut falls in the bin below it, so 2 goes to (-inf-2] and 3 to (2-3].
    QCOMPARE(cut->ViewText(), std::string("! Cut points (width 3): a value up to a cut falls below it.\r\n"
                                          "! Cuts: x 2 3\r\n< a a d > \r\n[ x name class ]\r\n"
                                          "(-inf-2] p a ;\r\n(-inf-2] q a ;\r\n(2-3] r b ;\r\n(3-inf] s b ;\r\n"));
    QVERIFY(AppFixture::waitIdle(cut));
    QVERIFY(cut->loaded && !cut->inError);

    // A testing table cut with the cuts of the open result.
    CTableDoc* testing = f.openTable(f.write(Q("test.d"), "< a a d >\n[ x name class ]\n0 p a ;\n2.5 q b ;\n9 s b ;\n"));
    QVERIFY(testing);
    f.dialogs.push_back([&](QDialog& dialog) {
        auto* from = Child<QComboBox>(dialog, "cutsFrom");
        const int i = from->findText(Q("Untitled0.d"));
        from->setCurrentIndex(i);
        // Taking the cuts from another table turns the method off, since the cuts are no longer
        // computed.
        seen = {QString::number(i), QString::number(Child<QComboBox>(dialog, "method")->isEnabled())};
        return static_cast<int>(QDialog::Accepted);
    });
    QVERIFY(f.run(cmd::Discretize));
    QCOMPARE(seen, (QStringList{Q("2"), Q("0")}));
    auto* cutTest = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled1.d")));
    QVERIFY(cutTest);
    // With the cuts 2 and 3 of Untitled0.d, the values 0, 2.5 and 9 fall in the low, middle and
    // high bins.
    QCOMPARE(cutTest->ViewText(), std::string("! Cut points (from Untitled0.d): a value up to a cut falls below it.\r\n"
                                              "! Cuts: x 2 3\r\n< a a d > \r\n[ x name class ]\r\n"
                                              "(-inf-2] p a ;\r\n(2-3] q b ;\r\n(3-inf] s b ;\r\n"));

    // A column that is not numeric is refused and nothing is made.
    QVERIFY(AppFixture::waitIdle(cutTest));
    f.dialogs.push_back([&](QDialog& dialog) {
        auto* columns = Child<QListWidget>(dialog, "columns");
        // This checks name as well as x. Its value p cannot be cut, so the command reports it.
        columns->item(1)->setCheckState(Qt::Checked);
        return static_cast<int>(QDialog::Accepted);
    });
    QVERIFY(f.run(cmd::Discretize));
    QCOMPARE(f.texts(), QStringList{Q("The column 'name' holds the value 'p', which is not a number.")});
    // The refusal used no untitled number, so only Untitled0.d and Untitled1.d were made.
    QCOMPARE(f.app->untitledCounter, 2);
}

QTEST_MAIN(DataTest)
#include "data_test.moc"
