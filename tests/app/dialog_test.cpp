// The dialogs' control rules, found by control id, and the About box and
// splash screen.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QtTest>
#include <clocale>

#include "app/about.h"
#include "app/commands.h"
#include "app/default_dlg.h"
#include "app/dialog_units.h"
#include "app/pick_dlg.h"
#include "app/stat_dlg.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

// Finds the button whose object name is the decimal control id (id 1011 looks for the child named
// "1011") and reports its check state; the id must name an existing QAbstractButton child of the
// dialog.
bool Checked(const QDialog& d, int id)
{
    return d.findChild<QAbstractButton*>(QString::number(id))->isChecked();
}

// Uses the same lookup by control id as Checked, but reports whether the button accepts input.
bool Enabled(const QDialog& d, int id)
{
    return d.findChild<QAbstractButton*>(QString::number(id))->isEnabled();
}

// Goes through QAbstractButton::click() instead of setChecked(), so the clicked and toggled
// signals fire and the dialog's own handlers run as they would for a user.
void Click(const QDialog& d, int id)
{
    d.findChild<QAbstractButton*>(QString::number(id))->click();
}

}  // namespace

// Each slot runs between init and cleanup, so every dialog built in a test reports its messages
// into sink_.
class DialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checkerOpensFromTheOptions();
    void checkerOrderBoxes();
    void checkerOkStoresTheChoice();
    void defaultsShowTheSettings();
    void defaultsOkChecksInOrder();
    void defaultsOkChecksInOrder_data();
    void defaultsKeepStoredValuesAfterARefusal();
    void defaultsOtherLearners();
    void defaultsOtherLearners_data();
    void defaultsDroppingIsDuringOrAfter();
    void defaultsDigitsOnlyEdits();
    void pickDialogSortsAndSelects();
    void aboutBox();
    void splashSuppressedBySwitch();
    void splashHidesOnAClickAndConsumesIt();

private:
    // Replaced by a fresh RecordingSink in each init and installed as the UI sink, so the message
    // checks of a test see only the messages that test caused.
    RecordingSink sink_;
};

void DialogTest::init()
{
    // As the program does at start-up: numbers with ".".
    std::setlocale(LC_NUMERIC, "C");
    // Resetting before installing drops the messages a previous test left, so shown[0] is always
    // this test's first message.
    sink_ = RecordingSink();
    SetUiSink(&sink_);
}

void DialogTest::cleanup()
{
    // Clears the installed sink pointer, so messages shown after the test are no longer recorded
    // into this member.
    SetUiSink(nullptr);
}

// The dialog's starting state follows CheckerOptions: unordered with the Strength vote checks 1011
// and 1016, and default options check 1015 and 1013, so 1016 stands for Strength and 1013 for the
// default formula.
void DialogTest::checkerOpensFromTheOptions()
{
    CheckerOptions unordered;
    unordered.treatAsUnordered = true;
    unordered.voteFormula = VoteFormula::Strength;
    CStatDlg a(unordered);
    QCOMPARE(a.windowTitle(), Q("Rule Checker Parameters"));
    QVERIFY(Checked(a, 1011) && !Checked(a, 1015));
    QVERIFY(Enabled(a, 1016) && Enabled(a, 1013) && Enabled(a, 1012) && Enabled(a, 1017));
    QVERIFY(Checked(a, 1016) && !Checked(a, 1013));
    // 1017 starts checked under these options; checkerOkStoresTheChoice shows that unchecking it
    // clears allowDefaultRule.
    QVERIFY(Checked(a, 1017));
    // 1014 and 1006 are report choices shown checked but disabled, so the user cannot turn them
    // off.
    for (int id : {1014, 1006}) {
        QVERIFY(Checked(a, id));
        QVERIFY(!Enabled(a, id));
    }
    // The three optional report boxes start unchecked; 1009 writes reportConcepts, and 1008 and
    // 1010 write reportAttributes and reportExamples.
    for (int id : {1008, 1009, 1010})
        QVERIFY(!Checked(a, id));
    QCOMPARE(a.control(1011)->text(), Q("Unordered Rules (i.e. use voting to determine class)."));
    QCOMPARE(a.control(1012)->text(), Q("Use (strength*specificity)/spread as vote."));

    CheckerOptions ordered;
    CStatDlg b(ordered);
    QVERIFY(Checked(b, 1015) && !Checked(b, 1011));
    // With ordered rules the vote buttons are disabled, but the button of the stored formula
    // (1013) still shows as checked.
    QVERIFY(!Enabled(b, 1016) && !Enabled(b, 1013) && !Enabled(b, 1012));
    QVERIFY(Checked(b, 1013));
    QVERIFY(Enabled(b, 1017));
    QStringList groups;
    // The comparison fixes both the group titles and the order in which findChildren returns them.
    for (QGroupBox* g : b.findChildren<QGroupBox*>())
        groups.append(g->title());
    QCOMPARE(groups, (QStringList{Q("General:"), Q("Statistics Desired in Report:")}));
}

// 1011 and 1015 act as a pair: checking one clears the other, but unchecking leaves both clear,
// and the dialog then refuses OK.
void DialogTest::checkerOrderBoxes()
{
    CheckerOptions options;
    CStatDlg d(options);
    // Clicking 1011: 1015 off, 1017 disabled, the vote buttons enabled.
    Click(d, 1011);
    QVERIFY(Checked(d, 1011) && !Checked(d, 1015));
    QVERIFY(!Enabled(d, 1017));
    QVERIFY(Enabled(d, 1016) && Enabled(d, 1013) && Enabled(d, 1012));
    // Clicking 1015: 1011 off, 1017 enabled, the vote buttons disabled.
    Click(d, 1015);
    QVERIFY(Checked(d, 1015) && !Checked(d, 1011));
    QVERIFY(Enabled(d, 1017));
    QVERIFY(!Enabled(d, 1016) && !Enabled(d, 1013) && !Enabled(d, 1012));
    // Clicking the checked box leaves both off; OK then asks and stays open.
    Click(d, 1015);
    QVERIFY(!Checked(d, 1015) && !Checked(d, 1011));
    // accept() is called directly; when the dialog refuses, the result stays Rejected instead of
    // becoming Accepted.
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(sink_.texts(),
             std::vector<std::string>{"You must specify whether to treat the\nrules as Unordered or Ordered."});
    // The order question is a Warning, while the Defaults dialog reports its refusals as Errors.
    QCOMPARE(sink_.shown[0].kind, MessageKind::Warning);
    // The report boxes write their option at once.
    Click(d, 1009);
    QVERIFY(options.reportConcepts);
    QVERIFY(!options.reportAttributes && !options.reportExamples);
    Click(d, 1009);
    QVERIFY(!options.reportConcepts);
}

void DialogTest::checkerOkStoresTheChoice()
{
    CheckerOptions options;
    options.treatAsUnordered = true;
    CStatDlg d(options);
    // 1012 is the "(strength*specificity)/spread" button; on OK its choice is stored as
    // SpecificityStrengthPerSpread.
    Click(d, 1012);
    Click(d, 1010);
    Click(d, 1008);
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(options.voteFormula == VoteFormula::SpecificityStrengthPerSpread);
    QVERIFY(options.treatAsUnordered);
    // 1017 is read even while disabled.
    QVERIFY(options.allowDefaultRule);
    // 1010 and 1008 were clicked from unchecked, so they set reportExamples and reportAttributes;
    // 1009 was left alone, so reportConcepts stays false.
    QVERIFY(options.reportExamples && options.reportAttributes && !options.reportConcepts);

    CheckerOptions other;
    CStatDlg e(other);
    // Under default options 1017 starts checked, so this click unchecks it and OK stores
    // allowDefaultRule as false.
    Click(e, 1017);
    e.accept();
    QVERIFY(!other.treatAsUnordered);
    QVERIFY(!other.allowDefaultRule);
    // Default options keep SpecificityStrength, the formula behind 1013, because the vote buttons
    // were never touched.
    QVERIFY(other.voteFormula == VoteFormula::SpecificityStrength);
    // Both accepts passed their checks, so no message was shown at all.
    QVERIFY(sink_.shown.empty());
}

void DialogTest::defaultsShowTheSettings()
{
    // unknownChar is an int that the dialog reads from and, on OK, writes back through its
    // reference (see defaultsKeepStoredValuesAfterARefusal).
    int unknownChar = '?';
    TableOptions options;
    DefaultDlg d(unknownChar, options);
    QCOMPARE(d.windowTitle(), Q("Defaults"));
    QCOMPARE(d.edit(1002)->text(), Q("?"));
    QCOMPARE(d.edit(1003)->text(), Q("15"));
    // The threshold is shown with six decimals: the default 0.99 appears as "0.990000".
    QCOMPARE(d.edit(1018)->text(), Q("0.990000"));
    QCOMPARE(d.edit(1004)->text(), Q("10"));
    QCOMPARE(d.edit(1009)->text(), Q("90"));
    QCOMPARE(d.edit(1008)->text(), Q("10"));
    // 1002 holds one character and 1003 holds up to four; defaultsDigitsOnlyEdits checks these
    // limits again by typing.
    QCOMPARE(d.edit(1002)->maxLength(), 1);
    QCOMPARE(d.edit(1003)->maxLength(), 4);
    QVERIFY(d.check(1005)->isChecked() && d.check(1006)->isChecked() && d.check(1010)->isChecked());
    QVERIFY(!d.check(1014)->isChecked());
    // 1007 starts unchecked and disabled, so default options give the user no way to turn it on.
    QVERIFY(!d.check(1007)->isChecked() && !d.check(1007)->isEnabled());
    QCOMPARE(d.check(1006)->text(), Q("Simplify rules by performing absorbtion"));
    QStringList groups;
    for (QGroupBox* g : d.findChildren<QGroupBox*>())
        groups.append(g->title());
    QCOMPARE(groups, (QStringList{Q("General"), Q("Cross-Validation && Holdout"), Q("During Rule Generation"),
                                  Q("After Rule Generation"), Q("Other Learners")}));
    // The layout in dialog units.
    const DialogUnits units(d.font());
    // 387 wide for the table's settings, and a third column for the other learners.
    QCOMPARE(d.size(), units.Size(568, 165));
    // The OK button has the object name "1" and sits at (137, 142), 50 by 14 dialog units. The
    // units are converted with the dialog's own font, so the check holds whatever the font metrics
    // are.
    QCOMPARE(d.findChild<QPushButton*>(Q("1"))->geometry(), units.Rect(137, 142, 50, 14));
    // As the default button, OK is the button that Enter presses in the dialog.
    QVERIFY(d.findChild<QPushButton*>(Q("1"))->isDefault());
}

// Each row gives the threshold, train and test texts and the expected error; an empty message
// means OK is accepted.
void DialogTest::defaultsOkChecksInOrder_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("train");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("message");
    // The threshold bounds are inclusive: 0.1 and 1.0 are both accepted, while 0.09 and 1.01 are
    // refused.
    QTest::newRow("lowest threshold") << "0.1" << "90" << "10" << "";
    QTest::newRow("highest threshold") << "1.0" << "90" << "10" << "";
    QTest::newRow("threshold too low") << "0.09" << "90" << "10" << "Threshold must be between 0.1 and 1.0.";
    QTest::newRow("threshold too high") << "1.01" << "90" << "10" << "Threshold must be between 0.1 and 1.0.";
    QTest::newRow("no number") << "x" << "90" << "10" << "Threshold must be between 0.1 and 1.0.";
    // "0.5abc" is accepted because only its leading number, 0.5, is read.
    QTest::newRow("leading number") << "0.5abc" << "90" << "10" << "";
    QTest::newRow("not a hundred") << "0.99" << "50" << "40" << "Train and Test percent must total 100 percent.";
    // Both rows total 100 (100+0 and 101+-1) and pass the total check, but each percent must also
    // be above zero.
    QTest::newRow("zero test") << "0.99" << "100" << "0" << "Train and Test percent must be > 0.";
    QTest::newRow("negative") << "0.99" << "101" << "-1" << "Train and Test percent must be > 0.";
    // The leading blank and the plus sign are skipped and the trailing "x" is ignored, so 60 + 40
    // = 100 passes.
    QTest::newRow("blanks and sign") << "0.99" << " +60" << "40x" << "";
}

void DialogTest::defaultsOkChecksInOrder()
{
    QFETCH(QString, threshold);
    QFETCH(QString, train);
    QFETCH(QString, test);
    QFETCH(QString, message);
    int unknownChar = '?';
    TableOptions options;
    DefaultDlg d(unknownChar, options);
    d.edit(1018)->setText(threshold);
    d.edit(1009)->setText(train);
    d.edit(1008)->setText(test);
    // 1006 starts checked, so this click turns absorption off in the dialog; whether
    // options.absorption changes shows whether OK stored anything.
    d.check(1006)->click();
    d.accept();
    if (message.isEmpty()) {
        QVERIFY(sink_.shown.empty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // options.absorption is false only after an accepted OK.
        QVERIFY(!options.absorption);
    } else {
        QCOMPARE(sink_.texts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(sink_.shown[0].kind, MessageKind::Error);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // After a refusal absorption keeps its default of true, so that setting is written only
        // after every check has passed.
        QVERIFY(options.absorption);
    }
}

// The strength column is the expected aqNoiseStrength: "off" and "0" become 0, "Auto" becomes -1,
// and "2" stays 2.
void DialogTest::defaultsOtherLearners_data()
{
    QTest::addColumn<QString>("significance");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("passes");
    QTest::addColumn<QString>("aq");
    QTest::addColumn<QString>("noise");
    QTest::addColumn<int>("strength");
    QTest::addColumn<QString>("message");
    QTest::newRow("defaults") << "0.95" << "1" << "2" << "0" << "off" << 0 << "";
    // Both ends of each range are accepted: significance 0.999, seed 0, passes 10, AQ filter 0.5
    // and noise 2.
    QTest::newRow("ends of the ranges") << "0.999" << "0" << "10" << "0.5" << "2" << 2 << "";
    QTest::newRow("noise chosen") << "0.95" << "1" << "2" << "0" << "Auto" << -1 << "";
    QTest::newRow("noise 0 is off") << "0.95" << "1" << "2" << "0" << "0" << 0 << "";
    // The significance range is 0 to 0.999, so 1 is refused, just as 11 passes is over 10 and an
    // AQ filter of 0.3 falls below 0.5.
    QTest::newRow("significance 1") << "1" << "1" << "2" << "0" << "off" << 0
                                    << "The CN2 significance level must be between 0 and 0.999.";
    QTest::newRow("eleven passes") << "0.95" << "1" << "11" << "0" << "off" << 0
                                   << "The number of RIPPER optimization passes must be between 0 and 10.";
    QTest::newRow("aq filter too low") << "0.95" << "1" << "2" << "0.3" << "off" << 0
                                       << "The AQ rule significance must be 0 (off) or between 0.5 and 0.999.";
    // Each bad noise text gets its own row named "noise " plus the text. Typing "-1" is refused
    // even though auto is stored as -1.
    for (const char* bad : {"1", "-1", "some", ""})
        QTest::newRow((std::string("noise ") + bad).c_str())
            << "0.95" << "1" << "2" << "0" << bad << 0
            << "The AQ noise strength must be off (0), auto (-1) or between 2 and 1000000.";
}

void DialogTest::defaultsOtherLearners()
{
    QFETCH(QString, significance);
    QFETCH(QString, seed);
    QFETCH(QString, passes);
    QFETCH(QString, aq);
    QFETCH(QString, noise);
    QFETCH(int, strength);
    QFETCH(QString, message);
    int unknownChar = '?';
    TableOptions options;
    DefaultDlg d(unknownChar, options);
    // These are the starting texts of the learner edits under default options.
    QCOMPARE(d.edit(1020)->text(), Q("0.95"));
    QCOMPARE(d.edit(1023)->text(), Q("0"));
    QCOMPARE(d.edit(1025)->text(), Q("off"));
    QCOMPARE(d.edit(1026)->text(), Q("1"));
    QVERIFY(!d.check(1024)->isChecked());
    d.edit(1020)->setText(significance);
    d.edit(1021)->setText(seed);
    d.edit(1022)->setText(passes);
    d.edit(1023)->setText(aq);
    d.edit(1025)->setText(noise);
    // 1026 starts at "1"; setting it to 7 shows that an accepted OK stores aqNoiseSeed.
    d.edit(1026)->setText(Q("7"));
    // 1024 starts unchecked, so this click makes negated true when OK is accepted.
    d.check(1024)->click();
    d.accept();
    if (message.isEmpty()) {
        QVERIFY(sink_.shown.empty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Accepted values must equal the same texts converted by QString, so "0.999" must be
        // stored as 0.999.
        QCOMPARE(options.learners.cn2Significance, significance.toDouble());
        QCOMPARE(options.learners.ripperSeed, seed.toInt());
        QCOMPARE(options.learners.ripperPasses, passes.toInt());
        QCOMPARE(options.learners.aqRuleSignificance, aq.toDouble());
        QCOMPARE(options.learners.aqNoiseStrength, strength);
        QCOMPARE(options.learners.aqNoiseSeed, 7);
        QVERIFY(options.learners.negated);
    } else {
        QCOMPARE(sink_.texts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // After a refusal cn2Significance keeps the LearnerOptions default and negated stays
        // false, so none of the learner fields checked here were written.
        QCOMPARE(options.learners.cn2Significance, LearnerOptions{}.cn2Significance);
        QVERIFY(!options.learners.negated);
    }
}

void DialogTest::defaultsKeepStoredValuesAfterARefusal()
{
    int unknownChar = '?';
    TableOptions options;
    {
        DefaultDlg d(unknownChar, options);
        d.edit(1018)->setText(Q("0.5"));
        d.edit(1002)->setText(Q("*"));
        d.edit(1003)->setText(Q("7"));
        d.edit(1004)->setText(Q("4"));
        d.edit(1009)->setText(Q("50"));
        d.edit(1008)->setText(Q("40"));
        d.check(1010)->click();
        // 50 + 40 = 90 makes OK refuse; reject() then closes the dialog. The options below still
        // hold the values read before the refused check.
        d.accept();
        d.reject();
    }
    QCOMPARE(options.significanceThreshold, 0.5);
    // The character from 1002 reaches the caller through the int reference, as the code of '*'.
    QCOMPARE(unknownChar, int('*'));
    QCOMPARE(options.maxStar, 7);
    QCOMPARE(options.subTableCount, 4);
    QCOMPARE(options.trainPercent, 50);
    QCOMPARE(options.testPercent, 40);
    // 1010 was clicked from its checked start, and allowNegation ends up true.
    QVERIFY(options.allowNegation);

    // A refused threshold stores nothing; an empty character stores zero.
    sink_.shown.clear();
    {
        DefaultDlg d(unknownChar, options);
        d.edit(1018)->setText(Q("2"));
        d.edit(1003)->setText(Q("99"));
        d.accept();
    }
    // The threshold "2" was refused, so the "99" typed into 1003 was not stored and maxStar stays
    // 7.
    QCOMPARE(options.maxStar, 7);
    {
        DefaultDlg d(unknownChar, options);
        QCOMPARE(d.edit(1002)->text(), Q("*"));
        // The threshold is shown again as "0.500000", so the 0.5 stored by the refused first
        // dialog is what this dialog starts from.
        QCOMPARE(d.edit(1018)->text(), Q("0.500000"));
        d.edit(1002)->clear();
        d.edit(1003)->setText(Q("ab"));
        // The test percent shown is the stored 40, so 60 + 40 = 100 and this OK is accepted.
        d.edit(1009)->setText(Q("60"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    QCOMPARE(unknownChar, 0);
    // "ab" has no leading number, so MAXSTAR is stored as 0, just as the empty character edit
    // gives 0.
    QCOMPARE(options.maxStar, 0);
}

// 1005 starts checked. Checking either 1005 or 1014 clears the other, but unchecking one does not
// check the other.
void DialogTest::defaultsDroppingIsDuringOrAfter()
{
    int unknownChar = '?';
    TableOptions options;
    DefaultDlg d(unknownChar, options);
    d.check(1014)->click();
    QVERIFY(d.check(1014)->isChecked() && !d.check(1005)->isChecked());
    d.check(1005)->click();
    QVERIFY(d.check(1005)->isChecked() && !d.check(1014)->isChecked());
    // Unchecking leaves the other alone.
    d.check(1005)->click();
    QVERIFY(!d.check(1005)->isChecked() && !d.check(1014)->isChecked());
    d.accept();
    // With both boxes clear, OK stores neither dropping during generation nor dropping after it.
    QVERIFY(!options.dropDuringGeneration && !options.dropAfterGeneration);
}

void DialogTest::defaultsDigitsOnlyEdits()
{
    int unknownChar = '?';
    TableOptions options;
    DefaultDlg d(unknownChar, options);
    for (int id : {1004, 1009, 1008}) {
        d.edit(id)->clear();
        QTest::keyClicks(d.edit(id), Q("1a.-2"));
        // Letters, the point and the sign are dropped, so typing "1a.-2" leaves "12".
        QCOMPARE(d.edit(id)->text(), Q("12"));
    }
    // The threshold is a fraction: a decimal point, no letters or signs.
    d.edit(1018)->clear();
    QTest::keyClicks(d.edit(1018), Q("0a.-99"));
    QCOMPARE(d.edit(1018)->text(), Q("0.99"));
    // The character and MAXSTAR edits take anything, up to their lengths.
    d.edit(1003)->clear();
    QTest::keyClicks(d.edit(1003), Q("-12345"));
    // 1003 takes the sign but stops at four characters: "-12345" becomes "-123".
    QCOMPARE(d.edit(1003)->text(), Q("-123"));
    d.edit(1002)->clear();
    QTest::keyClicks(d.edit(1002), Q("#x"));
    // The one-character limit keeps "#" and drops "x".
    QCOMPARE(d.edit(1002)->text(), Q("#"));
}

// Both lists are sorted without regard to case: "Untitled3.r" comes after "rules.r", and "A.d"
// before "b.d". The first row of each list starts selected.
void DialogTest::pickDialogSortsAndSelects()
{
    PickDlg d({Q("rules.r"), Q("Untitled3.r"), Q("apple.r")}, {Q("b.d"), Q("A.d")});
    QCOMPARE(d.windowTitle(), Q("Choose A Rule Set And A Decision Table"));
    QCOMPARE(d.ruleSetList()->item(0)->text(), Q("apple.r"));
    QCOMPARE(d.ruleSetList()->item(1)->text(), Q("rules.r"));
    QCOMPARE(d.ruleSetList()->item(2)->text(), Q("Untitled3.r"));
    QCOMPARE(d.tableList()->item(0)->text(), Q("A.d"));
    QCOMPARE(d.ruleSetList()->currentRow(), 0);
    QCOMPARE(d.tableList()->currentRow(), 0);
    d.tableList()->setCurrentRow(1);
    // Button "1" is OK; accepting takes the current row of each list, so the changed table row
    // gives "b.d".
    d.findChild<QPushButton*>(Q("1"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.ruleSetChoice(), Q("apple.r"));
    QCOMPARE(d.tableChoice(), Q("b.d"));

    // With an empty rule-set list the choice is an empty QString, while the single table is still
    // chosen by default.
    PickDlg empty({}, {Q("x.d")});
    empty.accept();
    QCOMPARE(empty.ruleSetChoice(), QString());
    QCOMPARE(empty.tableChoice(), Q("x.d"));
}

void DialogTest::aboutBox()
{
    AppFixture f;
    QStringList labels;
    bool pictureShown = false;
    QSize size;
    // Each queued handler takes the next modal dialog and returns its result. This one records the
    // texts of the non-empty labels, whether the "picture" label holds a pixmap, and the dialog
    // size.
    f.dialogs.push_back([&](QDialog& d) {
        for (QLabel* label : d.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                labels.append(label->text());
        pictureShown = !d.findChild<QLabel*>(Q("picture"))->pixmap().isNull();
        size = d.size();
        // Clicking OK closes the dialog, so the handler can return its result.
        d.findChild<QPushButton*>(Q("1"))->click();
        return d.result();
    });
    QVERIFY(f.run(cmd::AppAbout));
    QCOMPARE(f.dialogsShown, QStringList{Q("About Veltrane")});
    QVERIFY(pictureShown);
    // The size is given in dialog units converted with a DialogUnits built without a font
    // argument.
    QCOMPARE(size, DialogUnits().Size(421, 342));
    QCOMPARE(labels, (QStringList{Q("Version 1.2"),
                                  Q("Use this program to create, edit, and apply text-based Decision Tables and Rule "
                                    "Sets associated with Machine Learning.")}));
}

void DialogTest::splashSuppressedBySwitch()
{
    // Either switch alone, spelled as given, stops the splash window from being created.
    for (const char* sw : {"/AUTOMATION", "-embedding"}) {
        AppFixture f({Q(sw)});
        QVERIFY(!CSplashWnd::instance());
    }
}

void DialogTest::splashHidesOnAClickAndConsumesIt()
{
    // An empty argument list is given explicitly, so no switch suppresses the splash.
    AppFixture f{QStringList()};
    CSplashWnd* splash = CSplashWnd::instance();
    QVERIFY(splash);
    // The splash is sized in pixels (600 by 400), not in dialog units.
    QCOMPARE(splash->size(), QSize(600, 400));
    QVERIFY(splash->isVisible());

    // A click on a button of the main window hides the splash and goes no further.
    int clicks = 0;
    QAction* help = f.frame()->action(cmd::Help);
    connect(help, &QAction::triggered, [&] { ++clicks; });
    QWidget* button = f.frame()->toolBar()->widgetForAction(help);
    // The click lands on the toolbar button of the Help action; the splash takes it and hides, so
    // triggered never fires and clicks stays 0.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!CSplashWnd::instance());
    QCOMPARE(clicks, 0);
    QVERIFY(f.sink.shown.empty());
    // Shown once per run only.
    CSplashWnd::ShowSplashScreen(f.frame());
    QVERIFY(!CSplashWnd::instance());
}

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
