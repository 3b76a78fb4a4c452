/*
 * Builds the Defaults dialog by hand on a grid of dialog units, naming each edit and check box by
 * its numeric id so edit() and check() can find it again with findChild. The constructor fills the
 * controls from the referenced unknown character and TableOptions. accept() reads them back in
 * stages: threshold, then the unknown character and integer settings checked by Validate, then
 * learner settings checked by CheckLearnerOptions, showing an error and staying open at the first
 * failed check. The first stages write straight into the referenced values, so whatever was read
 * before a later failure stays stored. Static helpers read leading numbers the way C does and turn
 * AQ's noise strength into text and back.
 */
#include "app/default_dlg.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "app/dialog_units.h"
#include "app/ui_services.h"
#include "veltrane/model/messages.h"

namespace veltrane::app {

namespace {

/// An edit that takes only digits from the keyboard (pasted text is not checked).
class DigitsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key. Only printable text containing a non-digit is dropped, so
    // Backspace, arrows and Ctrl, Alt or Meta shortcuts pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            bool control = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (!control && !text.isEmpty() && text.at(0).isPrint()) {
                for (QChar c : text)
                    if (c < u'0' || c > u'9')
                        return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Zero or less means no character and gives an empty edit. Otherwise only the low byte is shown as
// a Latin-1 character, so 0x141 & 0xFF = 0x41 shows as 'A'.
QString CharText(int c)
{
    if (c <= 0)
        return QString();
    return QString(QChar(static_cast<char16_t>(c & 0xFF)));
}

}  // namespace

DefaultDlg::DefaultDlg(int& unknownChar, TableOptions& options, QWidget* parent)
    : QDialog(parent), unknownChar_(unknownChar), options_(options)
{
    setObjectName(QStringLiteral("136"));
    setWindowTitle(QString::fromUtf8(text::kDefaultsCaption));
    QFont dialogFont = font();
    // A fixed pixel size makes the dialog units, and so the whole layout, independent of the
    // platform's default font size.
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    const DialogUnits du(dialogFont);
    // The settings of the learners beside AQ and CN2 take a third column.
    setFixedSize(du.Size(568, 165));

    // Group boxes are placed in dialog units relative to the dialog, which is what the controls
    // placed later are measured against.
    auto group = [this, &du](const char* title, int x, int y, int w, int h) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        box->setGeometry(du.Rect(x, y, w, h));
        return box;
    };
    QGroupBox* general = group("General", 13, 5, 174, 72);
    // The doubled ampersand shows as one.
    QGroupBox* holdout = group("Cross-Validation && Holdout", 197, 5, 174, 72);
    QGroupBox* during = group("During Rule Generation", 13, 84, 174, 54);
    QGroupBox* after = group("After Rule Generation", 197, 84, 174, 54);
    QGroupBox* learners = group("Other Learners", 381, 5, 174, 133);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(137, 142, 50, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setGeometry(du.Rect(197, 142, 50, 14));
    connect(ok, &QPushButton::clicked, this, &DefaultDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &DefaultDlg::reject);

    // One filter object, owned by the dialog, serves every digits-only edit.
    auto* digitsOnly = new DigitsOnly(this);
    // Controls sit at dialog coordinates; the group boxes are their parents.
    auto addEdit = [&](QGroupBox* box, int id, const char* label, int x, int y, bool digits) {
        const QPoint origin = box->geometry().topLeft();
        auto* text = new QLabel(QString::fromUtf8(label), box);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The edit is 40 by 14 units at (x, y) in dialog coordinates, moved into the box's own
        // coordinates by subtracting the box's top-left.
        QRect editRect = du.Rect(x, y, 40, 14).translated(-origin);
        const int left = du.X(6);
        // The label runs from 6 units inside the box to 4 units before the edit, and reaches 3
        // units above and below it so wrapped text stays centred beside the edit.
        text->setGeometry(left, editRect.top() - du.Y(3), editRect.left() - left - du.X(4),
                          editRect.height() + du.Y(6));
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QString::number(id));
        edit->setGeometry(editRect);
        text->setBuddy(edit);
        if (digits)
            edit->installEventFilter(digitsOnly);
        return edit;
    };
    QLineEdit* unknown =
        addEdit(general, 1002, "Character representing unknown attribute value in decision table:", 138, 16, false);
    QLineEdit* maxStar =
        addEdit(general, 1003, "MAXSTAR value used to control exponential growth for algorithms:", 138, 36, false);
    QLineEdit* threshold =
        addEdit(general, 1018, "Statistical Significance Threshold value used within CN2:", 138, 57, false);
    // The threshold is a fraction: digits and one decimal point; a value
    // outside its range is refused with a message when OK is pressed.
    auto* fraction = new QDoubleValidator(0.0, 1.0, 6, threshold);
    fraction->setNotation(QDoubleValidator::StandardNotation);
    // The C locale makes '.' the decimal point whatever the system locale is.
    fraction->setLocale(QLocale::c());
    threshold->setValidator(fraction);
    QLineEdit* subTables =
        addEdit(holdout, 1004, "Number of sub-tables to create when splitting the table:", 325, 16, true);
    QLineEdit* train = addEdit(holdout, 1009, "Percent of examples used for training:", 325, 36, true);
    QLineEdit* test = addEdit(holdout, 1008, "Percent of examples used for testing:", 325, 57, true);

    auto addCheck = [&](QGroupBox* box, int id, const char* label, int x, int y) {
        auto* check = new QCheckBox(QString::fromUtf8(label), box);
        check->setObjectName(QString::number(id));
        check->setGeometry(du.Rect(x, y, 166, 10).translated(-box->geometry().topLeft()));
        return check;
    };
    QCheckBox* dropDuring = addCheck(during, 1005, "Simplify rules by performing dropping conditions", 21, 97);
    QCheckBox* absorb = addCheck(during, 1006, "Simplify rules by performing absorbtion", 21, 110);
    QCheckBox* negation = addCheck(during, 1010, "Allow use of negation notation in AQ", 21, 122);
    QCheckBox* dropAfter = addCheck(after, 1014, "Simplify rules by performing dropping conditions", 203, 97);
    QCheckBox* redundant = addCheck(after, 1007, "Simplify rules by removing redundant rules", 203, 110);
    redundant->setEnabled(false);
    QLineEdit* cn2Significance = addEdit(learners, 1020, "CN2 (standard) significance level:", 509, 16, false);
    QLineEdit* ripperSeed = addEdit(learners, 1021, "RIPPER seed:", 509, 34, true);
    QLineEdit* ripperPasses = addEdit(learners, 1022, "RIPPER optimization passes:", 509, 52, true);
    QLineEdit* aqSignificance = addEdit(learners, 1023, "AQ keeps rules of significance (0 = all):", 509, 70, false);
    QLineEdit* aqNoise = addEdit(learners, 1025, "AQ noise tolerance (off, auto or a strength):", 509, 88, false);
    QLineEdit* aqNoiseSeed = addEdit(learners, 1026, "AQ noise seed:", 509, 106, true);
    QCheckBox* negated = addCheck(learners, 1024, "Negated selectors in CN2 (standard) and RIPPER", 389, 124);

    QWidget* order[] = {ok,        cancel,          unknown,    maxStar,      threshold,      subTables,
                        train,     test,            dropDuring, absorb,       negation,       dropAfter,
                        redundant, cn2Significance, ripperSeed, ripperPasses, aqSignificance, aqNoise,
                        aqNoiseSeed, negated};
    // Each neighbouring pair is linked, so the 20 widgets take 19 calls, from OK through the last
    // check box.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Opening
    unknown->setMaxLength(1);
    maxStar->setMaxLength(4);
    unknown->setText(CharText(unknownChar_));
    maxStar->setText(QString::fromStdString(Format("%d", options_.maxStar)));
    subTables->setText(QString::fromStdString(Format("%d", options_.subTableCount)));
    train->setText(QString::fromStdString(Format("%d", options_.trainPercent)));
    test->setText(QString::fromStdString(Format("%d", options_.testPercent)));
    // "%f" writes six decimals, so 0.5 shows as "0.500000", within the validator's six decimals.
    threshold->setText(QString::fromStdString(Format("%f", options_.significanceThreshold)));
    dropDuring->setChecked(options_.dropDuringGeneration);
    dropAfter->setChecked(options_.dropAfterGeneration);
    absorb->setChecked(options_.absorption);
    negation->setChecked(options_.allowNegation);
    const LearnerOptions& more = options_.learners;
    cn2Significance->setText(QString::fromStdString(Format("%g", more.cn2Significance)));
    ripperSeed->setText(QString::fromStdString(Format("%d", more.ripperSeed)));
    ripperPasses->setText(QString::fromStdString(Format("%d", more.ripperPasses)));
    aqSignificance->setText(QString::fromStdString(Format("%g", more.aqRuleSignificance)));
    aqNoise->setText(QString::fromStdString(NoiseText(more.aqNoiseStrength)));
    aqNoiseSeed->setText(QString::fromStdString(Format("%d", more.aqNoiseSeed)));
    negated->setChecked(more.negated);

    // Dropping conditions runs during or after generation, never both.
    connect(dropDuring, &QCheckBox::clicked, this, [dropAfter](bool on) {
        if (on)
            dropAfter->setChecked(false);
    });
    connect(dropAfter, &QCheckBox::clicked, this, [dropDuring](bool on) {
        if (on)
            dropDuring->setChecked(false);
    });
    ok->setFocus();
}

QLineEdit* DefaultDlg::edit(int id) const
{
    // findChild searches all descendants, so controls inside the group boxes are found by their id
    // names.
    return findChild<QLineEdit*>(QString::number(id));
}

QCheckBox* DefaultDlg::check(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

// strtod reads as much of a number as it can and ignores the rest: "0.3abc" gives 0.3 and "abc"
// gives 0.
double DefaultDlg::LeadingDouble(const QString& text)
{
    const std::string s = text.toStdString();
    return std::strtod(s.c_str(), nullptr);
}

// A strength of 0 means off, any negative value means automatic, and a positive value is shown as
// its number.
std::string DefaultDlg::NoiseText(int strength)
{
    if (strength == 0)
        return "off";
    if (strength < 0)
        return "auto";
    return Format("%d", strength);
}

// Case is ignored and blanks are trimmed: " Auto " gives -1, "5" gives 5, while "-3" and "x" both
// give 1.
int DefaultDlg::NoiseStrength(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0)
        return 0;
    if (t.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0)
        return -1;
    bool ok = false;
    const int value = t.toInt(&ok);
    // Anything else is out of range, so that OK names the setting.
    return ok && value >= 0 ? value : 1;
}

// strtoll accepts blanks, a sign and digits and stops at the first other character; the result is
// then clamped to int, so "-7x" gives -7 and "99999999999" gives INT_MAX.
int DefaultDlg::LeadingInt(const QString& text)
{
    const std::string s = text.toStdString();
    long long value = std::strtoll(s.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void DefaultDlg::accept()
{
    // The negated test also refuses NaN, which a text such as "nan" yields from strtod. A
    // threshold of 0.05 is refused too.
    double threshold = LeadingDouble(edit(1018)->text());
    if (!(threshold >= 0.1 && threshold <= 1.0)) {
        UiSink().error(text::kThresholdRange);
        return;
    }
    // These stay stored even when a check below keeps the dialog open.
    options_.significanceThreshold = threshold;
    const QString unknown = edit(1002)->text();
    if (unknown.isEmpty()) {
        // An empty edit stores 0, which CharText shows as an empty edit again.
        unknownChar_ = 0;
    } else {
        // Tables are read byte by byte: a character beyond Latin-1 keeps its first byte.
        const char16_t c = unknown.at(0).unicode();
        // 'é' (U+00E9) stays 0xE9, while '€' (U+20AC) becomes its first UTF-8 byte, 0xE2.
        unknownChar_ = c <= 0xFF ? c : static_cast<unsigned char>(unknown.left(1).toUtf8().at(0));
    }
    // These are stored before Validate runs, so a refused percentage still leaves them changed.
    options_.maxStar = LeadingInt(edit(1003)->text());
    options_.subTableCount = LeadingInt(edit(1004)->text());
    options_.testPercent = LeadingInt(edit(1008)->text());
    options_.trainPercent = LeadingInt(edit(1009)->text());

    // The threshold is in range by now: what is left are the percentages.
    if (const char* problem = Validate(options_)) {
        UiSink().error(problem);
        return;
    }
    // Learner settings are gathered on a copy and stored only once CheckLearnerOptions passes, so
    // a refused learner setting leaves the stored ones unchanged.
    LearnerOptions more = options_.learners;
    more.cn2Significance = LeadingDouble(edit(1020)->text());
    more.ripperSeed = LeadingInt(edit(1021)->text());
    more.ripperPasses = LeadingInt(edit(1022)->text());
    more.aqRuleSignificance = LeadingDouble(edit(1023)->text());
    more.aqNoiseStrength = NoiseStrength(edit(1025)->text());
    more.aqNoiseSeed = LeadingInt(edit(1026)->text());
    more.negated = check(1024)->isChecked();
    const std::string problem = CheckLearnerOptions(more);
    if (!problem.empty()) {
        UiSink().error(problem);
        return;
    }
    options_.learners = more;
    // Check boxes are stored only after every check has passed.
    options_.dropDuringGeneration = check(1005)->isChecked();
    options_.dropAfterGeneration = check(1014)->isChecked();
    options_.absorption = check(1006)->isChecked();
    options_.allowNegation = check(1010)->isChecked();
    QDialog::accept();
}

}  // namespace veltrane::app
