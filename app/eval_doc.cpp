/*
 * CEvalDoc holds one result, either a cross-validation or a single test's confusion matrix; each
 * setter clears the other, writes the report once as the text and makes the views read-only.
 * Saving under a .csv name writes the result's CSV through QSaveFile, and any other name goes
 * through the ordinary text save. ShowErrorChart and ShowHeatMap wrap a chart or a row of
 * HeatMapWidgets in a modeless PictureWindow, which can save its picture as PNG. Chart support is
 * a build option: without it MakeErrorChart returns null and ShowErrorChart does nothing.
 */
#include "app/eval_doc.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>

#ifdef VELTRANE_HAS_CHARTS
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#endif

#include "app/kestrun_app.h"
#include "app/ui_services.h"

namespace veltrane::app {

CEvalDoc::CEvalDoc(QObject* parent) : CDocument(parent) {}

void CEvalDoc::SetCrossValidation(CrossValidation evaluation)
{
    crossValidation = std::move(evaluation);
    singleTest.reset();
    // The report is rendered once from the stored result; the read-only views keep the text from
    // being edited away from it.
    SetViewText(EvaluationText(*crossValidation));
    SetReadOnly(true);
}

void CEvalDoc::SetSingleTest(ConfusionMatrix matrix, const std::string& tableTitle, const std::string& rulesTitle)
{
    singleTest = std::move(matrix);
    crossValidation.reset();
    SetViewText(SingleTestText(*singleTest, tableTitle, rulesTitle));
    SetReadOnly(true);
}

// Returns an empty string when no result is held; OnSaveDocument routes that case to the text save
// and never reaches here.
std::string CEvalDoc::CsvText() const
{
    if (crossValidation)
        return EvaluationCsv(*crossValidation);
    if (singleTest)
        return ConfusionCsv(*singleTest);
    return std::string();
}

bool CEvalDoc::OnSaveDocument(const QString& path)
{
    // Under a .csv name the figures go out as CSV; otherwise as the text shown.
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0 ||
        (!crossValidation && !singleTest))
        return CDocument::OnSaveDocument(path);
    const std::string csv = CsvText();
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // counts as a failure, and cancelWriting leaves any existing file untouched.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size());
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        UiSink().error(Format(text::kCannotSaveFile, QDir::toNativeSeparators(path).toUtf8().constData(),
                              file.errorString().toUtf8().constData()));
        return false;
    }
    // On success, the document behaves as after an ordinary save: it takes the path and title,
    // loses its modified mark, and the file joins the recent list.
    SetPathName(path);
    SetModifiedFlag(false);
    if (KestrunApp* app = KestrunApp::instance())
        app->AddToRecentFileList(pathName());
    return true;
}

// ---------------------------------------------------------------------------

CEvalView::CEvalView(CEvalDoc* document) : CTextView(document) {}

void ShowErrorChart(CEvalDoc& doc)
{
    // Only a cross-validation has folds, so a single test gets no chart.
    if (!doc.crossValidation)
        return;
    QWidget* chart = MakeErrorChart(*doc.crossValidation);
    // Null when the program is built without chart support.
    if (!chart)
        return;
    KestrunApp* app = KestrunApp::instance();
    // The main widget is the parent so the window stays in front of it; WA_DeleteOnClose frees the
    // window.
    auto* window = new PictureWindow(QObject::tr("Error per fold - %1").arg(doc.title()), chart,
                                     app ? app->mainWidget() : nullptr);
    window->show();
}

void ShowHeatMap(CEvalDoc& doc)
{
    if (!doc.crossValidation && !doc.singleTest)
        return;
    auto* maps = new QWidget;
    auto* layout = new QHBoxLayout(maps);
    // A cross-validation gets one map per learner, each captioned with the learner's name.
    if (doc.crossValidation) {
        for (const LearnerEvaluation& l : doc.crossValidation->learners)
            layout->addWidget(new HeatMapWidget(l.confusion, QString::fromUtf8(LearnerName(l.learner))));
    } else {
        layout->addWidget(new HeatMapWidget(*doc.singleTest, doc.title()));
    }
    KestrunApp* app = KestrunApp::instance();
    auto* window = new PictureWindow(QObject::tr("Confusion heat map - %1").arg(doc.title()), maps,
                                     app ? app->mainWidget() : nullptr);
    window->show();
}

// ---------------------------------------------------------------------------

HeatMapWidget::HeatMapWidget(const ConfusionMatrix& matrix, const QString& caption, QWidget* parent)
    : QWidget(parent), matrix_(matrix), caption_(caption)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QSize HeatMapWidget::sizeHint() const
{
    const int rows = static_cast<int>(matrix_.actual.size());
    // Allows 64 pixels per column and 40 per row plus room for the labels; for example 3 rows and
    // 4 columns ask for 396 by 210.
    return QSize(140 + 64 * matrix_.columns(), 90 + 40 * rows);
}

void HeatMapWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int rows = static_cast<int>(matrix_.actual.size());
    const int columns = matrix_.columns();
    const QFontMetrics metrics(font());
    int labelWidth = metrics.horizontalAdvance(tr("actual"));
    for (const std::string& label : matrix_.actual)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::fromStdString(label)));
    // The label column is at least as wide as the word "actual", and wider when a row label needs
    // it.
    const int left = labelWidth + 16;
    const int top = 2 * metrics.height() + 16;
    // Cells share the widget's space but never shrink below 40 by 24; std::max(1, ...) avoids
    // dividing by zero for an empty matrix.
    const int cellWidth = std::max(40, (width() - left - 8) / std::max(1, columns));
    const int cellHeight = std::max(24, (height() - top - 8) / std::max(1, rows));

    painter.drawText(QRect(0, 4, width(), metrics.height()), Qt::AlignHCenter,
                     caption_ + tr(" (rows: actual, columns: predicted)"));
    for (int c = 0; c < columns; ++c) {
        // The last column always has the heading "unclassified"; the others take their predicted
        // labels, so predicted needs at least columns - 1 entries.
        const QString label = c + 1 < columns ? QString::fromStdString(matrix_.predicted[static_cast<size_t>(c)])
                                              : tr("unclassified");
        painter.drawText(QRect(left + c * cellWidth, metrics.height() + 8, cellWidth, metrics.height()),
                         Qt::AlignHCenter, metrics.elidedText(label, Qt::ElideRight, cellWidth - 4));
    }
    for (int r = 0; r < rows; ++r) {
        const QRect labelRect(4, top + r * cellHeight, labelWidth + 8, cellHeight);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(matrix_.actual[static_cast<size_t>(r)]));
        const int64_t total = matrix_.RowTotal(r);
        for (int c = 0; c < columns; ++c) {
            const int64_t count = matrix_.at(r, c);
            // The share of the row's total; in a row that sums to zero, every cell gets 0 and
            // stays white.
            const double share = total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
            // White for none, deep blue for the whole row; the diagonal is
            // where the correct answers are.
            const QColor fill = QColor::fromRgbF(static_cast<float>(1.0 - 0.85 * share),
                                                 static_cast<float>(1.0 - 0.65 * share), 1.0f);
            const QRect cell(left + c * cellWidth, top + r * cellHeight, cellWidth, cellHeight);
            painter.fillRect(cell, fill);
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(cell);
            // The count is drawn in white once the cell is darker than half the row, where black
            // would be hard to read.
            painter.setPen(share > 0.5 ? Qt::white : Qt::black);
            painter.drawText(cell, Qt::AlignCenter, QString::number(count));
        }
    }
}

// ---------------------------------------------------------------------------

PictureWindow::PictureWindow(const QString& title, QWidget* picture, QWidget* parent)
    : QDialog(parent), picture_(picture)
{
    setObjectName(QStringLiteral("pictureWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 1);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(tr("Save Picture..."), this);
    save->setObjectName(QStringLiteral("savePicture"));
    auto* close = new QPushButton(tr("Close"), this);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = ChooseSaveFile(this, QDir::current().filePath(QStringLiteral("chart.png")),
                                            tr("PNG picture (*.png)"));
        if (!path.isEmpty())
            SavePicture(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".png") : path);
    });
    // The window fits the picture's size hint but is never smaller than 480 by 320.
    resize(std::max(480, picture->sizeHint().width() + 24), std::max(320, picture->sizeHint().height() + 64));
}

bool PictureWindow::SavePicture(const QString& path)
{
    // grab renders the widget as it is now, at its on-screen size.
    const QPixmap pixmap = picture_->grab();
    QSaveFile file(path);
    // The && short-circuits, so a file that cannot be opened is never written.
    bool ok = file.open(QIODevice::WriteOnly) && pixmap.save(&file, "PNG");
    ok = ok && file.commit();
    if (!ok) {
        file.cancelWriting();
        UiSink().error(Format(text::kCannotSaveFile, QDir::toNativeSeparators(path).toUtf8().constData(),
                              file.errorString().toUtf8().constData()));
    }
    return ok;
}

bool ChartsAvailable()
{
#ifdef VELTRANE_HAS_CHARTS
    return true;
#else
    return false;
#endif
}

QWidget* MakeErrorChart(const CrossValidation& evaluation)
{
#ifdef VELTRANE_HAS_CHARTS
    auto* series = new QBarSeries;
    double highest = 0.0;
    // Each learner becomes one bar set, with one bar per fold in fold order.
    for (const LearnerEvaluation& l : evaluation.learners) {
        auto* set = new QBarSet(QString::fromUtf8(LearnerName(l.learner)));
        for (const FoldOutcome& f : l.folds) {
            *set << f.errorRate;
            highest = std::max(highest, f.errorRate);
        }
        series->append(set);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(QObject::tr("Error rate per fold (percent)"));
    auto* folds = new QBarCategoryAxis;
    // Categories run from 1 to folds, one per bar in each set.
    for (int f = 1; f <= evaluation.folds; ++f)
        folds->append(QString::number(f));
    chart->addAxis(folds, Qt::AlignBottom);
    series->attachAxis(folds);
    auto* rate = new QValueAxis;
    // The axis reaches 10% above the highest bar, capped at 100: a highest rate of 40 gives 44 and
    // 95 gives 100. When every rate is zero, 0 to 1 keeps the axis from collapsing.
    rate->setRange(0.0, highest > 0.0 ? std::min(100.0, highest * 1.1) : 1.0);
    rate->setTitleText(QObject::tr("error rate (percent)"));
    chart->addAxis(rate, Qt::AlignLeft);
    series->attachAxis(rate);
    chart->legend()->setVisible(true);
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("errorChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(520, 340);
    return view;
#else
    (void)evaluation;
    return nullptr;
#endif
}

}  // namespace veltrane::app
