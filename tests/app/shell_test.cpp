// The application shell: start-up, menus, toolbar, status bar, command
// routing and enabling, document types, titles, opening, saving, closing,
// windows and recent files.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/commands.h"
#include "app/pick_dlg.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

// A two-row decision table text. openChoosesTypeByExtension writes it under every extension, so
// the files named .r hold table text and fail to build as rules.
const char* const kTable = "< a a d > \r\n[ colour size fruit ]\r\nred small cherry ;\r\ngreen big melon ;\r\n";

// Returns the top-level menu texts in order, with their & mnemonics, which is how the tests spell
// the titles.
QStringList MenuTitles(CMainFrame* frame)
{
    QStringList out;
    for (QAction* a : frame->menuBar()->actions())
        out.append(a->text());
    return out;
}

/// The items of a top-level menu: command ids, 0 for a separator.
QList<int> MenuItems(CMainFrame* frame, const QString& title)
{
    // Items of every top-level menu whose text matches title exactly are appended in order.
    QList<int> out;
    for (QAction* a : frame->menuBar()->actions()) {
        if (a->text() != title)
            continue;
        for (QAction* item : a->menu()->actions()) {
            // Separators are always listed as 0, while other items are listed only when visible,
            // so hidden actions drop out of the lists the tests compare.
            if (item->isSeparator())
                out.append(0);
            else if (item->isVisible())
                out.append(item->data().toInt());
        }
    }
    return out;
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithNoDocument();
    void commandTableDrivesActions();
    void toolbarSlots();
    void statusBarPrompts();
    void newDocumentsAndMenus();
    void learnersSubmenu();
    void fileNewAsksForTheType();
    void generatedDocumentTitles();
    void openChoosesTypeByExtension();
    void openBringsAnOpenFileToFront();
    void openFailuresAreReported();
    void saveWritesTheTextAndRetitles();
    void saveFailureKeepsTheDocument();
    void closeAndExitAskToSave();
    void editCommandsFollowTheView();
    void newWindowSharesTheText();
    void recentFilesPersist();
    void helpOpensTheFirstFileFound();
    void commandLineOpensItsFiles();
    void saveKeepsLinksModesAndDevices();
    void printingGoesThroughItsDialogs();
};

void ShellTest::startsWithNoDocument()
{
    AppFixture f;
    QCOMPARE(f.frame()->windowTitle(), Q("Veltrane"));
    // 128 is the menu shown with no document. The later tests see 129 with a table, 130 with a
    // rule set and 131 with statistics active.
    QCOMPARE(f.frame()->currentMenu(), 128);
    QCOMPARE(MenuTitles(f.frame()), (QStringList{"&File", "&View", "&Help"}));
    // The recent-file list takes a single slot, RecentFirst, while no file has been opened.
    QCOMPARE(MenuItems(f.frame(), Q("&File")),
             (QList<int>{cmd::FileNew, cmd::FileOpen, cmd::ImportCsv, cmd::ImportArff, cmd::ImportData, 0,
                         cmd::FilePrintSetup, 0, cmd::RecentFirst, 0, cmd::AppExit}));
    QCOMPARE(f.app->openTableCount, 0);
    QCOMPARE(f.app->openRuleCount, 0);
    QCOMPARE(f.app->untitledCounter, 0);

    // Only the commands of the application and the main window are available.
    const QList<int> available = {cmd::FileNew,   cmd::FileOpen,     cmd::ImportCsv,     cmd::ImportArff,
                                  cmd::ImportData, cmd::FilePrintSetup, cmd::AppExit,   cmd::ViewToolbar,
                                  cmd::ViewStatusBar, cmd::Help,      cmd::AppAbout};
    // For every row of the command table, the fixture's enabling query and the QAction's enabled
    // state must agree, and both must match the list above.
    for (const CommandInfo& info : CommandTable()) {
        QCOMPARE(f.enabled(info.id), available.contains(info.id));
        QCOMPARE(f.frame()->action(info.id)->isEnabled(), available.contains(info.id));
    }
    // With no recent file, the placeholder item shows disabled.
    QAction* recent = f.frame()->action(cmd::RecentFirst);
    QVERIFY(recent->isVisible());
    QCOMPARE(recent->text(), Q("Recent File"));
    QVERIFY(f.frame()->action(cmd::ViewToolbar)->isChecked());
    QVERIFY(f.frame()->action(cmd::ViewStatusBar)->isChecked());

    // Toggling the bars changes their check marks.
    f.run(cmd::ViewToolbar);
    // The first toggle hides the toolbar and clears its check mark; the second toggle restores the
    // mark.
    QVERIFY(!f.frame()->toolBar()->isVisible());
    QVERIFY(!f.frame()->action(cmd::ViewToolbar)->isChecked());
    f.run(cmd::ViewToolbar);
    QVERIFY(f.frame()->action(cmd::ViewToolbar)->isChecked());
}

void ShellTest::commandTableDrivesActions()
{
    AppFixture f;
    struct Case {
        int id;
        const char* text;
        const char* statusTip;
        const char* toolTip;
        QList<QKeySequence> keys;
    };
    // Each row gives the menu text, where a tab separates the shown shortcut, then the status
    // prompt, the tool tip and the key sequences. An empty tool tip means that column is not
    // checked.
    const Case cases[] = {
        {cmd::FileNew, "&New\tCtrl+N", "Create a new rule set or decision table", "New", {QKeySequence("Ctrl+N")}},
        {cmd::ImportCsv, "&Import .CSV...\tCtrl+I",
         "Import an existing .csv file as a decision table (assumes 1st row is column headers)", "Import",
         {QKeySequence("Ctrl+I")}},
        {cmd::EditUndo, "&Undo\tCtrl+Z", "Undo the last action", "Undo",
         {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}},
        {cmd::EditCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard", "Cut",
         {QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}},
        {cmd::EditCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard", "Copy",
         {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}},
        {cmd::EditPaste, "&Paste\tCtrl+V", "Insert Clipboard contents", "Paste",
         {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}},
        {cmd::Absorption, "&Absorbtion",
         "Remove redundant and over-specialized rules without altering how the rule set classifies the decision "
         "table",
         "Absorbtion", {}},
        {cmd::ConsistencyCheck, "&Consistancy Check", "Check a decision table for inconsistant data",
         "Check Table Consistancy", {}},
        {cmd::Defaults, "&Defaults...", "Set defaults for the active decision table", "", {}},
        {cmd::RuleInfo, "&Rule Info", "Displays average specificity, strength, and spread for the rule set.", "", {}},
        {cmd::NextPane, "", "", "", {QKeySequence("F6")}},
        {cmd::PrevPane, "", "", "", {QKeySequence("Shift+F6")}},
    };
    for (const Case& c : cases) {
        QAction* a = f.frame()->action(c.id);
        QVERIFY2(a, qPrintable(QString::number(c.id)));
        QCOMPARE(a->text(), Q(c.text));
        QCOMPARE(a->statusTip(), Q(c.statusTip));
        if (*c.toolTip)
            QCOMPARE(a->toolTip(), Q(c.toolTip));
        // Shortcuts are compared as an ordered list, so the first key of each row must come first
        // on the action.
        QCOMPARE(a->shortcuts(), c.keys);
    }
    // The panes' accelerators exist but nobody handles them.
    QVERIFY(!f.enabled(cmd::NextPane));
    QVERIFY(!f.enabled(cmd::PrevPane));
    // Every id of the table has exactly one row.
    QSet<int> ids;
    for (const CommandInfo& info : CommandTable())
        ids.insert(info.id);
    // A duplicate id would collapse in the set, and the set would then be smaller than the table.
    QCOMPARE(ids.size(), static_cast<int>(CommandTable().size()));
}

void ShellTest::toolbarSlots()
{
    AppFixture f;
    const QList<QAction*> items = f.frame()->toolBar()->actions();
    // 24 entries in all: the five zeros in the list below are separators, which leaves 19 buttons.
    QCOMPARE(items.size(), 24);
    const QList<int> expected = {57600, 57601, 57603, 0,     32782, 32802, 32803, 32804, 0,     32780, 32781, 0,
                                 32794, 32795, 32796, 32798, 32801, 0,     57635, 57634, 57637, 0,     57607, 32808};
    for (int i = 0; i < items.size(); ++i) {
        if (expected[i] == 0) {
            QVERIFY(items[i]->isSeparator());
            continue;
        }
        // Every button must carry its command id in data(), an icon that gives a pixmap at 32x32
        // and a non-empty tool tip.
        QCOMPARE(items[i]->data().toInt(), expected[i]);
        QVERIFY(!items[i]->icon().pixmap(32, 32).isNull());
        QVERIFY(!items[i]->toolTip().isEmpty());
        auto* button = qobject_cast<QToolButton*>(f.frame()->toolBar()->widgetForAction(items[i]));
        QVERIFY(button);
        // Every button has the fixed size 39x38 around its 32x32 icon.
        QCOMPARE(button->size(), QSize(39, 38));
    }
    QCOMPARE(f.frame()->toolBar()->iconSize(), QSize(32, 32));
    QCOMPARE(f.frame()->toolBarArea(f.frame()->toolBar()), Qt::TopToolBarArea);
    // The document buttons are disabled while no document is open.
    QVERIFY(!f.frame()->action(cmd::FileSave)->isEnabled());
    QVERIFY(!f.frame()->action(cmd::LearnAq)->isEnabled());
    QVERIFY(f.frame()->action(cmd::Help)->isEnabled());
}

void ShellTest::statusBarPrompts()
{
    AppFixture f;
    QCOMPARE(f.frame()->statusBar()->currentMessage(), Q("Ready"));
    // Highlighting a button or item shows its prompt; leaving it shows "Ready".
    f.frame()->action(cmd::FileOpen)->showStatusText(f.frame());
    QCOMPARE(f.frame()->statusBar()->currentMessage(),
             Q("Open an existing rule set, decision table, or statistics file"));
    // An empty status tip event, like the one sent when the pointer leaves an item, must bring
    // back "Ready" rather than a blank bar.
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(f.frame(), &leave);
    QCOMPARE(f.frame()->statusBar()->currentMessage(), Q("Ready"));
    // The indicator labels are found by their object names and show those names as their text.
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* label = f.frame()->statusBar()->findChild<QLabel*>(Q(name));
        QVERIFY(label);
        QCOMPARE(label->text(), Q(name));
    }
}

void ShellTest::learnersSubmenu()
{
    AppFixture f;
    CDocument* table = f.openTable(f.write(Q("golf.d"), f.read(ExamplePath("golf.d"))));
    QVERIFY(table);
    QMenu* apply = nullptr;
    // The Apply menu exists only while a document is active, so it is looked up after the table
    // opens.
    for (QAction* a : f.frame()->menuBar()->actions())
        if (a->text() == Q("&Apply"))
            apply = a->menu();
    QVERIFY(apply);
    QMenu* learners = nullptr;
    for (QAction* a : apply->actions())
        if (a->data().toInt() == cmd::LearnersSubmenu)
            learners = a->menu();
    QVERIFY(learners);
    QCOMPARE(learners->title(), Q("Other &Learners"));
    // The submenu holds the command table's own actions: the same texts,
    // prompts, enabling and handlers as anywhere else.
    const QList<int> ids = {cmd::LearnCn2Standard, cmd::LearnCn2StandardUnordered, cmd::LearnRipper};
    QCOMPARE(learners->actions().size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        QAction* a = learners->actions()[i];
        QCOMPARE(a, f.frame()->action(ids[i]));
        QCOMPARE(a->statusTip(), StatusTip(*FindCommand(ids[i])));
    }
    // The enabling of the submenu's actions is checked only after aboutToShow has been emitted for
    // it.
    emit learners->aboutToShow();
    for (QAction* a : learners->actions())
        QVERIFY(a->isEnabled());
    // Chosen from the submenu, RIPPER makes its rule set.
    learners->actions()[2]->trigger();
    // Learning runs as a background job, so the test waits for the jobs before it looks for the
    // result.
    QVERIFY(f.waitForJobs());
    CDocument* rules = nullptr;
    // The learned rule set is a generated document; this is the first one, so its title is
    // Untitled0.r.
    for (CDocument* doc : f.app->documents())
        if (doc->title() == Q("Untitled0.r"))
            rules = doc;
    QVERIFY(rules);
    QVERIFY(QString::fromStdString(rules->ViewText()).contains(Q("( TRUE ) -> ( play, ")));
    // A rule set's Apply menu has no learners; back on the table they are there again.
    QCOMPARE(f.frame()->currentMenu(), 130);
    QVERIFY(!MenuItems(f.frame(), Q("&Apply")).contains(cmd::LearnersSubmenu));
    f.app->ActivateDocument(table);
    QCOMPARE(f.frame()->currentMenu(), 129);
    QVERIFY(MenuItems(f.frame(), Q("&Apply")).contains(cmd::LearnersSubmenu));
    QVERIFY(f.sink.shown.empty());
}

void ShellTest::newDocumentsAndMenus()
{
    AppFixture f;
    CDocument* t1 = f.app->NewDocument(f.app->tableType);
    // New documents take a running number per type, starting at 1.
    QCOMPARE(t1->title(), Q("Decision Table1.d"));
    QCOMPARE(f.app->openTableCount, 1);
    QCOMPARE(f.frame()->windowTitle(), Q("Veltrane - Decision Table1.d"));
    QCOMPARE(f.frame()->currentMenu(), 129);
    QCOMPARE(MenuTitles(f.frame()), (QStringList{"&File", "&Apply", "&Edit", "&View", "&Options", "&Window", "&Help"}));
    QCOMPARE(MenuItems(f.frame(), Q("&Apply")),
             (QList<int>{32782, 32802, 32803, 32804, 0, 32780, 32781, cmd::LearnersSubmenu, 0, 32794, 32795, 32796,
                         32798, 32801, cmd::Discretize, 0, cmd::CrossValidate}));
    QCOMPARE(MenuItems(f.frame(), Q("&Options")), (QList<int>{cmd::Defaults}));
    QCOMPARE(MenuItems(f.frame(), Q("&Edit")), (QList<int>{57643, 0, 57635, 57634, 57637}));
    QVERIFY(!f.enabled(cmd::EliminateRedundancies));
    QVERIFY(!f.enabled(cmd::FilePrintPreview));
    QVERIFY(f.enabled(cmd::LearnAq));
    QVERIFY(f.enabled(cmd::LearnRipper));
    QVERIFY(f.enabled(cmd::FileSave));
    QVERIFY(!t1->isModified());

    // The second table takes number 2, and the first rule set starts its own count at 1.
    CDocument* t2 = f.app->NewDocument(f.app->tableType);
    QCOMPARE(t2->title(), Q("Decision Table2.d"));
    CDocument* r1 = f.app->NewDocument(f.app->ruleType);
    QCOMPARE(r1->title(), Q("Rule Set1.r"));
    QCOMPARE(f.app->openRuleCount, 1);
    QCOMPARE(f.frame()->currentMenu(), 130);
    QCOMPARE(MenuItems(f.frame(), Q("&Apply")), (QList<int>{32782, 32802, 32803, 32804, 0, cmd::RuleViewer}));
    QCOMPARE(MenuItems(f.frame(), Q("&Options")), (QList<int>{cmd::Ordered, cmd::Unordered, 0, cmd::RuleInfo}));
    QVERIFY(!f.enabled(cmd::LearnAq));
    QVERIFY(!f.enabled(cmd::Defaults));

    CDocument* s1 = f.app->NewDocument(f.app->statType);
    QCOMPARE(s1->title(), Q("Statistics1.s"));
    QCOMPARE(f.frame()->currentMenu(), 131);
    // With statistics active, Apply comes after View, and Options is absent.
    QCOMPARE(MenuTitles(f.frame()), (QStringList{"&File", "&Edit", "&View", "&Apply", "&Window", "&Help"}));
    QCOMPARE(MenuItems(f.frame(), Q("&Apply")), (QList<int>{cmd::ConfusionMatrix}));
    QVERIFY(!f.enabled(cmd::ConfusionMatrix));
    QVERIFY(!f.enabled(cmd::RuleAccuracyTest));
    QVERIFY(f.enabled(cmd::FilePrint));
    QCOMPARE(f.frame()->windowTitle(), Q("Veltrane - Statistics1.s"));
    // A maximized subwindow puts its title in brackets. UpdateCommandUI is called so that the
    // frame title follows the new window state.
    f.frame()->mdiArea()->currentSubWindow()->showMaximized();
    f.frame()->UpdateCommandUI();
    QCOMPARE(f.frame()->windowTitle(), Q("Veltrane - [Statistics1.s]"));
    f.frame()->mdiArea()->currentSubWindow()->showNormal();
    f.frame()->UpdateCommandUI();
    QCOMPARE(f.frame()->windowTitle(), Q("Veltrane - Statistics1.s"));

    // Activating another window switches the menu with it.
    f.app->ActivateDocument(t1);
    QCOMPARE(f.frame()->currentMenu(), 129);

    // Closing every document brings back the menu of no document.
    for (CDocument* d : {t1, t2, r1, s1}) {
        f.app->ActivateDocument(d);
        QVERIFY(f.run(cmd::FileClose));
    }
    // The closed windows are deleted later, so posted deletes are flushed before the documents and
    // counters are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.frame()->UpdateCommandUI();
    QCOMPARE(f.app->documents().size(), 0);
    QCOMPARE(f.app->openTableCount, 0);
    QCOMPARE(f.app->openRuleCount, 0);
    QCOMPARE(f.frame()->currentMenu(), 128);
    QCOMPARE(f.frame()->windowTitle(), Q("Veltrane"));
    QVERIFY(f.sink.shown.empty());
}

void ShellTest::fileNewAsksForTheType()
{
    AppFixture f;
    QStringList offered;
    // The handler records the offered types and rejects unless the first row is preselected. It
    // then picks row 1, Rule Set.
    f.dialogs.push_back([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(Q("types"));
        for (int i = 0; i < list->count(); ++i)
            offered.append(list->item(i)->text());
        if (list->currentRow() != 0)
            return static_cast<int>(QDialog::Rejected);
        list->setCurrentRow(1);
        dialog.accept();
        return dialog.result();
    });
    QVERIFY(f.run(cmd::FileNew));
    QCOMPARE(offered, (QStringList{"Decision Table", "Rule Set", "Statistics"}));
    QCOMPARE(f.app->documents().size(), 1);
    QCOMPARE(f.app->documents().first()->title(), Q("Rule Set1.r"));

    // Cancel creates nothing.
    QVERIFY(f.run(cmd::FileNew));
    // No handler is queued this time, and the test expects the dialog to end as Cancel, so no
    // document is added.
    QCOMPARE(f.app->documents().size(), 1);
}

void ShellTest::generatedDocumentTitles()
{
    AppFixture f;
    // Generated documents share one untitledCounter across types: 0 goes to the table and 1 to the
    // rule set, which leaves the counter at 2.
    CDocument* a = f.app->CreateGeneratedDocument(f.app->tableType);
    CDocument* b = f.app->CreateGeneratedDocument(f.app->ruleType);
    QCOMPARE(a->title(), Q("Untitled0.d"));
    QCOMPARE(b->title(), Q("Untitled1.r"));
    // Generated documents start modified, and their subwindow shows the modified mark.
    QVERIFY(a->isModified());
    QVERIFY(b->isModified());
    QCOMPARE(f.app->untitledCounter, 2);
    QVERIFY(f.frame()->mdiArea()->currentSubWindow()->isWindowModified());
    // A generated document takes a running number of its type.
    QCOMPARE(f.app->NewDocument(f.app->tableType)->title(), Q("Decision Table2.d"));
    // The description string has seven fields separated by newlines, and the first field is empty.
    QCOMPARE(f.app->tableType.DescriptionString(),
             Q("\nDecision Table\nDecision Table\nDecision Table (*.d)\n.d\nDecisionTable\nDecision Table"));
    QCOMPARE(f.app->ruleType.DescriptionString(), Q("\nRule Set\nRule Set\nRule Set (*.r)\n.r\nRule Set\nRule Set"));
}

void ShellTest::openChoosesTypeByExtension()
{
    AppFixture f;
    struct Case {
        const char* name;
        const char* type;
    };
    // E.R opens as a rule set, so the extension is matched without regard to case. An unknown
    // extension, or none at all, opens as a table.
    const Case cases[] = {{"a.d", "CTableDoc"}, {"b.r", "CRuleDoc"},  {"c.s", "CStatDoc"},
                          {"d.txt", "CTableDoc"}, {"E.R", "CRuleDoc"}, {"noext", "CTableDoc"}};
    QString chosenFilters;
    for (const Case& c : cases) {
        QString path = f.write(Q(c.name), QByteArray(kTable));
        // The open chooser records the filters it was given and returns the file just written; the
        // save chooser is left empty.
        SetFileChooser({[&, path](QWidget*, const QString& filters) {
                            chosenFilters = filters;
                            return path;
                        },
                        {}});
        QVERIFY(f.run(cmd::FileOpen));
        CDocument* doc = f.frame()->ActiveDocument();
        QVERIFY(doc);
        QCOMPARE(QString::fromLatin1(doc->metaObject()->className()), Q("veltrane::app::") + Q(c.type));
        QCOMPARE(doc->title(), Q(c.name));
        QVERIFY(!doc->isModified());
        // Tables build in the background, so each one is waited for before the next file is
        // opened.
        if (auto* table = qobject_cast<CTableDoc*>(doc))
            QVERIFY(AppFixture::waitIdle(table));
    }
    QCOMPARE(chosenFilters, Q("Decision Table (*.d);;Rule Set (*.r);;Statistics (*.s);;All Files (*)"));
    // a.d, d.txt and noext open as tables (3); b.r and E.R open as rule sets (2).
    QCOMPARE(f.app->openTableCount, 3);
    QCOMPARE(f.app->openRuleCount, 2);
    // The rule set texts are tables, so their builds reported errors; nothing else.
    for (const auto& e : f.sink.shown)
        QVERIFY2(e.kind == MessageKind::Error, e.text.c_str());
}

void ShellTest::openBringsAnOpenFileToFront()
{
    AppFixture f;
    QString path = f.write(Q("golf.d"), f.read(ExamplePath("golf.d")));
    CDocument* first = f.app->OpenDocumentFile(path);
    f.app->NewDocument(f.app->ruleType);
    QCOMPARE(f.frame()->ActiveDocument()->title(), Q("Rule Set1.r"));
    // The path with "/./" names the same file, so the open document is brought to the front and no
    // second document is made.
    QCOMPARE(f.app->OpenDocumentFile(f.dir.path() + Q("/./golf.d")), first);
    QCOMPARE(f.frame()->ActiveDocument(), first);
    QCOMPARE(f.app->documents().size(), 2);
    QCOMPARE(f.app->openTableCount, 1);
}

void ShellTest::openFailuresAreReported()
{
    AppFixture f;
    QString missing = f.dir.filePath(Q("missing.d"));
    QVERIFY(!f.app->OpenDocumentFile(missing));
    // A directory fails in the same way as a missing file.
    QVERIFY(!f.app->OpenDocumentFile(f.dir.path()));
    QCOMPARE(f.sink.shown.size(), size_t(2));
    for (const auto& e : f.sink.shown) {
        QCOMPARE(e.kind, MessageKind::Error);
        QCOMPARE(e.caption, std::string("Veltrane"));
        QVERIFY(QString::fromStdString(e.text).startsWith(Q("Cannot open the file ")));
    }
    QCOMPARE(f.app->documents().size(), 0);
    QCOMPARE(f.app->openTableCount, 0);
    // A failed open adds nothing to the recent-file list.
    QVERIFY(f.app->recentFiles().isEmpty());

    // A file that vanishes after it was listed as recent is dropped from the list.
    QString gone = f.write(Q("gone.d"), QByteArray(kTable));
    QVERIFY(f.openTable(gone));
    QVERIFY(f.run(cmd::FileClose));
    QFile::remove(gone);
    QCOMPARE(f.app->recentFiles().size(), 1);
    // RecentFirst opens the newest entry. Because the file is gone, the entry is removed from the
    // list and no table is opened.
    QVERIFY(f.run(cmd::RecentFirst));
    QVERIFY(f.app->recentFiles().isEmpty());
    QCOMPARE(f.app->openTableCount, 0);
}

void ShellTest::saveWritesTheTextAndRetitles()
{
    AppFixture f;
    CDocument* doc = f.app->NewDocument(f.app->tableType);
    f.type(Q("< a d >\n[ x y ]\nu v ;\n"));
    QVERIFY(doc->isModified());
    // The "[*]" placeholder in the subwindow title is what shows the modified mark.
    QVERIFY(f.frame()->mdiArea()->currentSubWindow()->windowTitle().endsWith(Q("[*]")));

    QString proposed;
    QString target = f.dir.filePath(Q("saved"));
    // The save chooser records the name it proposes, which is built from the title, and it answers
    // with a name that has no extension.
    SetFileChooser({{}, [&](QWidget*, const QString& name, const QString&) {
                        proposed = name;
                        return target;
                    }});
    QVERIFY(f.run(cmd::FileSave));
    QCOMPARE(QFileInfo(proposed).fileName(), Q("Decision Table1.d"));
    // The type's extension is added to a name without one; lines end with CR LF.
    QCOMPARE(f.read(target + Q(".d")), QByteArray("< a d >\r\n[ x y ]\r\nu v ;\r\n"));
    QCOMPARE(doc->title(), Q("saved.d"));
    QVERIFY(!doc->isModified());
    // The saved file goes to the head of the recent-file list.
    QCOMPARE(f.app->recentFiles().value(0), target + Q(".d"));

    // Reopened, the text reads the same and saves back byte for byte.
    QVERIFY(f.run(cmd::FileClose));
    auto* again = f.openTable(target + Q(".d"));
    QVERIFY(again);
    QCOMPARE(again->ViewText(), std::string("< a d >\r\n[ x y ]\r\nu v ;\r\n"));
    QVERIFY(again->loaded && !again->inError);

    // Files with LF line ends, or that are not UTF-8, are written back as they came.
    const QByteArray lf("< a d >\n[ x y ]\nu \xE9 ;\n");
    QString lfPath = f.write(Q("latin.d"), lf);
    auto* latin = f.openTable(lfPath);
    QVERIFY(latin);
    // The chooser set above would answer with target, yet the test reads the file back from
    // lfPath: a document that has a file path is saved to that path.
    QVERIFY(f.run(cmd::FileSave));
    QCOMPARE(f.read(lfPath), lf);
}

void ShellTest::saveFailureKeepsTheDocument()
{
    AppFixture f;
    // A regular file is used as a directory, so no file can be created under it.
    QString blocker = f.write(Q("plain"), "x");
    CDocument* doc = f.app->NewDocument(f.app->statType);
    f.type(Q("report"));
    // The failed save shows one error and leaves the title, the modified state and the blocking
    // file unchanged.
    QVERIFY(!doc->DoSave(blocker + Q("/inside.s")));
    QCOMPARE(f.sink.shown.size(), size_t(1));
    QVERIFY(QString::fromStdString(f.sink.shown[0].text).startsWith(Q("Cannot save the file ")));
    QVERIFY(doc->isModified());
    QCOMPARE(doc->title(), Q("Statistics1.s"));
    QCOMPARE(f.read(blocker), QByteArray("x"));
}

void ShellTest::saveKeepsLinksModesAndDevices()
{
    AppFixture f;
    QString target = f.write(Q("target.s"), "old");
    QString link = f.dir.filePath(Q("link.s"));
    // The save is expected to write through the link into target and to leave the link in place.
    QVERIFY(QFile::link(target, link));
    QString secret = f.write(Q("secret.s"), "old");
    QVERIFY(QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QString nullLink = f.dir.filePath(Q("null.s"));
    QVERIFY(QFile::link(Q("/dev/null"), nullLink));
    CDocument* doc = f.app->NewDocument(f.app->statType);
    f.type(Q("report"));
    QVERIFY(doc->DoSave(link));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(f.read(target), QByteArray("report"));
    QVERIFY(doc->DoSave(secret));
    // The owner-only mode set above is kept. The User flags describe the current user, who owns
    // the file.
    QCOMPARE(QFile::permissions(secret), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                             QFileDevice::WriteUser);
    // Saving through a link to /dev/null must leave both the link and the device in place.
    QVERIFY(doc->DoSave(nullLink));
    QVERIFY(QFileInfo(nullLink).isSymLink());
    QVERIFY(QFileInfo(Q("/dev/null")).exists() && !QFileInfo(Q("/dev/null")).isFile());
    QVERIFY(f.sink.shown.empty());
}

void ShellTest::closeAndExitAskToSave()
{
    AppFixture f;
    CDocument* doc = f.app->NewDocument(f.app->ruleType);
    f.type(Q("x"));
    // Answers are used in order, one for each question shown.
    f.sink.answers = {Answer::Cancel};
    QVERIFY(f.run(cmd::FileClose));
    QCOMPARE(f.sink.shown.size(), size_t(1));
    QCOMPARE(f.sink.shown[0].kind, MessageKind::SaveQuestion);
    QCOMPARE(f.sink.shown[0].text, std::string("Save changes to Rule Set1.r?"));
    QCOMPARE(f.app->documents().size(), 1);

    // Closing the window asks the same; Cancel keeps it open.
    f.sink.answers = {Answer::Cancel};
    // close() returns false when the question is answered with Cancel.
    QVERIFY(!f.frame()->mdiArea()->currentSubWindow()->close());
    QCOMPARE(f.app->documents().size(), 1);

    // Exit asks for every modified document; Cancel keeps the program running.
    f.app->NewDocument(f.app->tableType);
    f.type(Q("y"));
    f.sink.shown.clear();
    // There are two modified documents, so two questions are asked. No for the first and Cancel
    // for the second stop the exit, and both documents stay open.
    f.sink.answers = {Answer::No, Answer::Cancel};
    QVERIFY(!f.frame()->close());
    QCOMPARE(f.sink.shown.size(), size_t(2));
    QCOMPARE(f.app->documents().size(), 2);

    // No for both lets the exit go on, and every document and counter is cleared.
    f.sink.answers = {Answer::No, Answer::No};
    QVERIFY(f.frame()->close());
    QCOMPARE(f.app->documents().size(), 0);
    QCOMPARE(f.app->openRuleCount, 0);
    QCOMPARE(f.app->openTableCount, 0);
    (void)doc;
}

void ShellTest::editCommandsFollowTheView()
{
    AppFixture f;
    f.app->NewDocument(f.app->statType);
    // An empty view has nothing to undo, copy or cut.
    QVERIFY(!f.enabled(cmd::EditUndo));
    QVERIFY(!f.enabled(cmd::EditCopy));
    QVERIFY(!f.enabled(cmd::EditCut));
    f.type(Q("abc"));
    QVERIFY(f.enabled(cmd::EditUndo));
    // Copy and Cut become enabled only once there is a selection.
    f.frame()->ActiveView()->selectAll();
    QVERIFY(f.enabled(cmd::EditCopy));
    QVERIFY(f.enabled(cmd::EditCut));
    QVERIFY(f.run(cmd::EditCut));
    QCOMPARE(f.frame()->ActiveDocument()->ViewText(), std::string());
    QCOMPARE(QGuiApplication::clipboard()->text(), Q("abc"));
    QVERIFY(f.enabled(cmd::EditPaste));
    QVERIFY(f.run(cmd::EditPaste));
    // Pasting twice gives "abcabc", and one Undo takes away only the last paste.
    QVERIFY(f.run(cmd::EditPaste));
    QCOMPARE(f.frame()->ActiveDocument()->ViewText(), std::string("abcabc"));
    QVERIFY(f.run(cmd::EditUndo));
    QCOMPARE(f.frame()->ActiveDocument()->ViewText(), std::string("abc"));
    // A read-only view offers copying only.
    f.frame()->ActiveView()->setReadOnly(true);
    f.frame()->ActiveView()->selectAll();
    QVERIFY(!f.enabled(cmd::EditPaste));
    QVERIFY(!f.enabled(cmd::EditCut));
    QVERIFY(!f.enabled(cmd::EditUndo));
    QVERIFY(f.enabled(cmd::EditCopy));
}

void ShellTest::newWindowSharesTheText()
{
    AppFixture f;
    auto* doc = f.openTable(f.write(Q("golf.d"), f.read(ExamplePath("golf.d"))));
    QVERIFY(doc);
    // WindowNew adds a second view of the same document, and the window titles take the suffixes
    // :1 and :2.
    QVERIFY(f.run(cmd::WindowNew));
    QCOMPARE(doc->views().size(), 2);
    QCOMPARE(f.frame()->mdiArea()->subWindowList().size(), 2);
    QCOMPARE(doc->frames()[0]->windowTitle(), Q("golf.d:1[*]"));
    QCOMPARE(doc->frames()[1]->windowTitle(), Q("golf.d:2[*]"));
    QCOMPARE(f.frame()->ActiveView(), doc->views()[1]);
    // Text typed in the second view shows in the first and makes the shared document modified and
    // stale.
    f.type(Q("!"));
    QVERIFY(doc->isModified());
    QVERIFY(doc->needsReload);
    QVERIFY(doc->views()[0]->toPlainText().endsWith(Q("!")));

    // Closing one of two windows asks nothing; the document stays.
    QVERIFY(doc->frames()[1]->close());
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(doc->views().size(), 1);
    QCOMPARE(doc->frames()[0]->windowTitle(), Q("golf.d[*]"));

    f.run(cmd::WindowNew);
    f.run(cmd::WindowCascade);
    f.run(cmd::WindowTile);
    // Arrange leaves a minimized window minimized.
    doc->frames()[0]->showMinimized();
    f.run(cmd::WindowArrange);
    QVERIFY(doc->frames()[0]->isMinimized());
}

void ShellTest::recentFilesPersist()
{
    QString settings;
    QStringList paths;
    {
        AppFixture f;
        // Seven files are opened, but the list holds six, so paths[0] is dropped and paths[6]
        // heads it.
        for (int i = 0; i < 7; ++i)
            paths.append(f.write(QStringLiteral("t%1.s").arg(i), "report"));
        for (const QString& p : paths)
            QVERIFY(f.app->OpenDocumentFile(p));
        QCOMPARE(f.app->recentFiles().size(), 6);
        QCOMPARE(f.app->recentFiles().first(), paths.last());
        // The menu entry is "&1 " followed by the path in native form.
        QCOMPARE(f.frame()->action(cmd::RecentFirst)->text(), Q("&1 ") + QDir::toNativeSeparators(paths.last()));
        QVERIFY(f.enabled(cmd::RecentLast));
        // The list outlives the run.
        f.app.reset();
        KestrunApp second;
        second.SetSettingsFile(f.dir.filePath(Q("settings.ini")));
        second.InitInstance({Q("-Embedding")});
        QCOMPARE(second.recentFiles().size(), 6);
        // The oldest entry left is paths[1].
        QCOMPARE(second.recentFiles().last(), paths[1]);
        // RecentFirst+5 is the sixth entry, paths[1]. Opening it moves it to the head of the list.
        QVERIFY(second.mainFrame()->ExecuteCommand(cmd::RecentFirst + 5));
        QCOMPARE(second.recentFiles().first(), paths[1]);
        QCOMPARE(second.documents().first()->title(), Q("t1.s"));
    }
}

void ShellTest::helpOpensTheFirstFileFound()
{
    AppFixture f;
    QList<QUrl> opened;
    // The opener only records URLs, so no program is launched.
    SetDesktopOpener([&](const QUrl& url) { opened.append(url); });
    const QString old = QDir::currentPath();
    // The help files are looked up in the current directory. With none there, a warning is shown.
    QDir::setCurrent(f.dir.path());
    QVERIFY(f.run(cmd::Help));
    QCOMPARE(f.texts(), QStringList{Q("Sorry, could not find the help file!")});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    // With both files present only the .htm file is opened, so it is checked before the .pdf file.
    f.write(Q("KestrunHelp.pdf"), "%PDF");
    f.write(Q("KestrunHelp.htm"), "<html></html>");
    QVERIFY(f.run(cmd::Help));
    // The directory is restored before the checks, because a failing QCOMPARE returns at once.
    QDir::setCurrent(old);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0], QUrl::fromLocalFile(f.dir.filePath(Q("KestrunHelp.htm"))));
    // A successful open adds no message to the one warning from before.
    QCOMPARE(f.sink.shown.size(), size_t(1));
}

void ShellTest::commandLineOpensItsFiles()
{
    QTemporaryDir dir;
    QString table = dir.filePath(Q("x.d"));
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kTable);
    file.close();
    QString rules = dir.filePath(Q("x.r"));
    QFile ruleFile(rules);
    QVERIFY(ruleFile.open(QIODevice::WriteOnly));
    ruleFile.write("( a, x ) -> ( d, y ) 1 1\r\n");
    ruleFile.close();
    // The form "/embedding", in lower case, is accepted like "-Embedding", and the files are
    // opened in the order given.
    AppFixture f({Q("/embedding"), table, rules});
    QCOMPARE(f.app->documents().size(), 2);
    QCOMPARE(f.app->documents()[0]->title(), Q("x.d"));
    QCOMPARE(f.app->documents()[1]->title(), Q("x.r"));
    QVERIFY(f.app->splashSuppressed());
    QVERIFY(f.sink.shown.empty());
    // A name that is no file says so, and the window opens all the same.
    AppFixture missing({Q("-Embedding"), dir.filePath(Q("none.d"))});
    QCOMPARE(missing.app->documents().size(), 0);
    QCOMPARE(missing.sink.shown.size(), size_t(1));
}

void ShellTest::printingGoesThroughItsDialogs()
{
    AppFixture f;
    QVERIFY(f.run(cmd::FilePrintSetup));
    f.app->NewDocument(f.app->statType);
    f.type(Q("report"));
    QVERIFY(f.run(cmd::FilePrint));
    // The two print commands show two dialogs, and both go through the fixture's dialog hooks.
    QCOMPARE(f.dialogsShown.size(), 2);
    // Print Preview stays disabled even while a document is open.
    QVERIFY(!f.enabled(cmd::FilePrintPreview));
    QVERIFY(f.sink.shown.empty());
}

// QTEST_MAIN creates the application object and runs every private slot in turn.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
