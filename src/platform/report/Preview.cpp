/*
 * The print-preview window of a prepared report, with the two dialogs that pick what to print.
 * Preview builds a toolbar whose actions send navigation, zoom and search marks to PreviewPages,
 * and printing, PDF export and per-sheet pictures to PreparedReport. PreviewPages'
 * currentPageChanged and zoomChanged signals come back to showPage and showZoom, which keep the
 * toolbar in step. Printing goes through the options' printSheets callback after PageRangeDialog
 * when one is given, otherwise through a QPrinter after PrintDialog::execute. Exceptions from
 * printing, export and search are caught and shown with ui::showError, and results go to the
 * status line.
 */
#include "Preview.h"

#include "ExportFilter.h"
#include "PreparedReport.h"
#include "PreviewPages.h"
#include "Report.h"
#include "TextSearch.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace report {

// --- the print dialog ------------------------------------------------------------------------

namespace {
// The one pending answer shared by every PrintDialog::execute call, created on first use and empty
// until setNextAnswer fills it.
std::optional<PrintDialog::Answer>& nextAnswer()
{
    static std::optional<PrintDialog::Answer> answer;
    return answer;
}

// The wait cursor while the window works.
class BusyCursor
{
public:
    // Pushes the override cursor on construction and pops it on destruction, so a throw out of a
    // try block still restores it; copying is deleted so one push is never popped twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The image format an export filter's extension names, when pictures can be written in it.
QByteArray pictureFormat(const ExportFilter& filter)
{
    // The extension is lowercased before it is looked up among the writer's formats, so "PNG" and
    // "png" both match; an empty result means the filter gets no picture export.
    const QByteArray format = filter.extension().toLower().toLatin1();
    return QImageWriter::supportedImageFormats().contains(format) ? format : QByteArray();
}
} // namespace

void PrintDialog::setNextAnswer(Answer answer)
{
    // Only the next execute call uses it; later calls show the real dialog again.
    nextAnswer() = std::move(answer);
}

bool PrintDialog::execute(QPrinter& printer, int pageCount, QWidget* parent)
{
    // The answer is moved out and cleared before it runs, so it is used once and an answer queued
    // from inside the callback survives. An empty function counts as a cancel; otherwise its
    // result decides and no dialog is shown.
    if (nextAnswer()) {
        const Answer answer = std::move(*nextAnswer());
        nextAnswer().reset();
        return answer && answer(printer);
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Tiskanje"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies);
    // At least 1, so a report without sheets still gives the dialog a valid range.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

// --- the sheets to print on the report's printer ---------------------------------------------

PageRangeDialog::PageRangeDialog(const QString& printerName, int pageCount, int currentPage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_pageCount(std::max(1, pageCount)), m_currentPage(std::clamp(currentPage, 0, m_pageCount - 1))
{
    setObjectName(QStringLiteral("dlgPrintRange"));
    setWindowTitle(QStringLiteral("Tiskanje"));
    setSizeGripEnabled(false);

    // An empty name or "Default" shows the generic label instead of a printer name.
    const bool named = !printerName.isEmpty() && printerName != QLatin1String("Default");
    auto* printer = new QLabel(named ? printerName : QStringLiteral("privzeti tiskalnik"), this);
    printer->setObjectName(QStringLiteral("lblPrinter"));
    // Plain text, so a printer name is never read as markup.
    printer->setTextFormat(Qt::PlainText);
    QFont bold = printer->font();
    bold.setBold(true);
    printer->setFont(bold);

    m_all = new QRadioButton(QStringLiteral("&Vse strani"), this);
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_current = new QRadioButton(QStringLiteral("&Trenutna stran (%1)").arg(m_currentPage + 1), this);
    m_current->setObjectName(QStringLiteral("rbCurrent"));
    m_range = new QRadioButton(QStringLiteral("&Strani od"), this);
    m_range->setObjectName(QStringLiteral("rbRange"));
    m_from = new QSpinBox(this);
    m_from->setObjectName(QStringLiteral("edtFrom"));
    m_to = new QSpinBox(this);
    m_to->setObjectName(QStringLiteral("edtTo"));
    // Both fields are 1-based, 1..pageCount; the first field starts at its minimum, 1.
    for (QSpinBox* field : {m_from, m_to})
        field->setRange(1, m_pageCount);
    // Set before the connections below are made, so putting the last page into the field does not
    // select the range button.
    m_to->setValue(m_pageCount);
    m_all->setChecked(true);
    // typing a page chooses the range
    for (QSpinBox* field : {m_from, m_to})
        connect(field, &QSpinBox::valueChanged, m_range, [this] { m_range->setChecked(true); });

    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_range);
    rangeRow->addWidget(m_from);
    rangeRow->addWidget(new QLabel(QStringLiteral("do"), this));
    rangeRow->addWidget(m_to);
    rangeRow->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("Natisni"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Prekliči"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("Tiskalnik:"), this));
    printerRow->addWidget(printer, 1);
    layout->addLayout(printerRow);
    layout->addSpacing(6);
    layout->addWidget(m_all);
    layout->addWidget(m_current);
    layout->addLayout(rangeRow);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // The dialog takes the size of its layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PageRange PageRangeDialog::range() const
{
    // Returns 0-based inclusive sheets; the current-page choice uses the page already clamped in
    // the constructor.
    if (m_current->isChecked())
        return {m_currentPage, m_currentPage};
    if (m_range->isChecked()) {
        // a range written backwards prints the same sheets
        const int a = m_from->value() - 1, b = m_to->value() - 1;
        // Example: from 5 to 2 in the fields gives {1, 4}.
        return {std::min(a, b), std::max(a, b)};
    }
    return {0, m_pageCount - 1};
}

std::optional<PageRange> PageRangeDialog::ask(const QString& printerName, int pageCount, int currentPage,
                                              QWidget* parent)
{
    // nullopt means the user cancelled; the range is read only after an accepted dialog.
    PageRangeDialog dialog(printerName, pageCount, currentPage, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.range();
}

// --- the window ------------------------------------------------------------------------------

Preview::Preview(const PreparedReport& report, PreviewOptions options, QWidget* parent)
    : QDialog(parent), m_report(report), m_options(std::move(options))
{
    setObjectName(QStringLiteral("Preview"));
    setWindowTitle(m_options.title.isEmpty()
                       ? QStringLiteral("Predogled tiskanja")
                       : QStringLiteral("Predogled tiskanja - %1").arg(m_options.title));
    setModal(true);
    // Opens maximized and modal.
    setWindowState(windowState() | Qt::WindowMaximized);
    setSizeGripEnabled(false);

    m_pages = new PreviewPages(report, this);
    QToolBar* bar = buildToolBar();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_status);

    connect(m_pages, &PreviewPages::currentPageChanged, this, &Preview::showPage);
    connect(m_pages, &PreviewPages::zoomChanged, this, &Preview::showZoom);
    // The options give zoom in percent; 0 or less means 100 %, and 150 becomes 1.5. The
    // connections above are made first so this change reaches showZoom.
    m_pages->setZoom(m_options.zoom > 0 ? m_options.zoom / 100.0 : 1.0);
    // Called directly so the toolbar shows the first sheet and the zoom even when no signal is
    // emitted for the initial state.
    showPage(0);
    showZoom();
    m_pages->setFocus();
}

Preview::~Preview() = default;

QToolBar* Preview::buildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly); // buttons without an icon show their text
    // With no sheets, printing, export, the page field and search are disabled.
    const bool any = m_report.pageCount() > 0;

    // Makes a toolbar action; when a key is given, the tooltip gets the key in the platform's own
    // notation in parentheses and the key becomes the action's shortcut.
    auto action = [&](const char* name, const QString& text, const QString& tip,
                      const QKeySequence& key = QKeySequence()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(
            key.isEmpty() ? tip : QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
        if (!key.isEmpty())
            a->setShortcut(key);
        bar->addAction(a);
        return a;
    };

    QAction* print = action("actPrint", QStringLiteral("Natisni"), QStringLiteral("Natisni poročilo"),
                            QKeySequence::Print);
    print->setEnabled(any);
    connect(print, &QAction::triggered, this, &Preview::print);

    // exports: PDF, and a picture per sheet for every registered filter whose format can be written
    auto* exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    QAction* pdf = exportMenu->addAction(QStringLiteral("PDF dokument ..."));
    pdf->setObjectName(QStringLiteral("actExportPdf"));
    connect(pdf, &QAction::triggered, this, &Preview::exportPdf);
    // Filters whose extension is not a writable picture format get no menu entry.
    for (ExportFilter* filter : ExportFilter::registered()) {
        if (pictureFormat(*filter).isEmpty())
            continue;
        QAction* a = exportMenu->addAction(QStringLiteral("%1 ...").arg(filter->description()));
        a->setObjectName(QStringLiteral("actExport_%1").arg(filter->extension().toLower()));
        // The QPointer lets the action do nothing once the filter object is gone.
        connect(a, &QAction::triggered, this, [this, filter = QPointer<ExportFilter>(filter)] {
            if (filter)
                exportPictures(*filter);
        });
    }
    auto* exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setText(QStringLiteral("Izvozi"));
    exportButton->setToolTip(QStringLiteral("Shrani poročilo v datoteko"));
    exportButton->setMenu(exportMenu);
    // A click opens the menu at once; the button has no action of its own.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    exportButton->setEnabled(any);
    bar->addWidget(exportButton);
    bar->addSeparator();

    // moving between sheets by arrows; the other buttons say what they do
    m_first = action("actFirst", QStringLiteral("Prva"), QStringLiteral("Prva stran"));
    m_previous = action("actPrevious", QStringLiteral("Prejšnja"), QStringLiteral("Prejšnja stran"));
    m_first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_previous->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    m_pageField = new QSpinBox(bar);
    m_pageField->setObjectName(QStringLiteral("edtPage"));
    m_pageField->setPrefix(QStringLiteral("Stran "));
    m_pageField->setSuffix(QStringLiteral(" od %1").arg(m_report.pageCount()));
    // With no sheets the range is 0..0, so the field can show 0 of 0.
    m_pageField->setRange(any ? 1 : 0, m_report.pageCount());
    // valueChanged comes only when editing finishes (Enter or leaving the field) or on arrow
    // steps, so typing "12" does not first jump to sheet 1.
    m_pageField->setKeyboardTracking(false);
    m_pageField->setEnabled(any);
    m_pageField->setToolTip(QStringLiteral("Vpišite številko strani in pritisnite Enter"));
    bar->addWidget(m_pageField);
    m_next = action("actNext", QStringLiteral("Naslednja"), QStringLiteral("Naslednja stran"));
    m_last = action("actLast", QStringLiteral("Zadnja"), QStringLiteral("Zadnja stran"));
    m_next->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    m_last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    // These can ask for pages beyond the ends; showPage disables the buttons there.
    connect(m_first, &QAction::triggered, this, [this] { m_pages->goToPage(0); });
    connect(m_previous, &QAction::triggered, this, [this] { m_pages->goToPage(m_pages->currentPage() - 1); });
    connect(m_next, &QAction::triggered, this, [this] { m_pages->goToPage(m_pages->currentPage() + 1); });
    connect(m_last, &QAction::triggered, this, [this] { m_pages->goToPage(m_pages->pageCount() - 1); });
    // The field counts from 1, PreviewPages from 0.
    connect(m_pageField, &QSpinBox::valueChanged, this, [this](int page) { m_pages->goToPage(page - 1); });
    bar->addSeparator();

    m_fitWidth =
        action("actFitWidth", QStringLiteral("Širina strani"), QStringLiteral("Stran čez vso širino"));
    m_fitPage = action("actFitPage", QStringLiteral("Cela stran"), QStringLiteral("Vsa stran naenkrat"));
    m_fitWidth->setCheckable(true);
    m_fitPage->setCheckable(true);
    QAction* actual =
        action("actActualSize", QStringLiteral("Prava velikost"), QStringLiteral("Stran v pravi velikosti"));
    QAction* zoomOut =
        action("actZoomOut", QStringLiteral("−"), QStringLiteral("Pomanjšaj"), QKeySequence::ZoomOut);
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    // Wide enough for "0000 %", so the toolbar does not shift as the zoom changes.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("0000 %")));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    QAction* zoomIn =
        action("actZoomIn", QStringLiteral("+"), QStringLiteral("Povečaj"), QKeySequence::ZoomIn);
    connect(m_fitWidth, &QAction::triggered, this,
            [this] { m_pages->setZoomMode(PreviewPages::ZoomMode::FitWidth); });
    connect(m_fitPage, &QAction::triggered, this,
            [this] { m_pages->setZoomMode(PreviewPages::ZoomMode::FitPage); });
    connect(actual, &QAction::triggered, this, [this] { m_pages->setZoom(1.0); });
    connect(zoomIn, &QAction::triggered, m_pages, &PreviewPages::zoomIn);
    connect(zoomOut, &QAction::triggered, m_pages, &PreviewPages::zoomOut);
    bar->addSeparator();

    m_findField = new QLineEdit(bar);
    m_findField->setObjectName(QStringLiteral("edtFind"));
    m_findField->setPlaceholderText(QStringLiteral("Iskano besedilo"));
    m_findField->setToolTip(QStringLiteral("Enter poišče naslednji zadetek"));
    m_findField->setClearButtonEnabled(true);
    // The field is between 10 and 24 widths of 'M'.
    m_findField->setMinimumWidth(m_findField->fontMetrics().horizontalAdvance(u'M') * 10);
    m_findField->setMaximumWidth(m_findField->fontMetrics().horizontalAdvance(u'M') * 24);
    m_findField->setEnabled(any);
    bar->addWidget(m_findField);
    connect(m_findField, &QLineEdit::returnPressed, this, &Preview::findNext);
    // Editing the text drops the current mark and clears the status, so the next search starts at
    // the top of the sheet in view.
    connect(m_findField, &QLineEdit::textChanged, this, [this] {
        m_pages->clearMatch();
        say(QString());
    });
    // Added to the window, not the toolbar: keyboard shortcuts without buttons.
    QAction* find = new QAction(this);
    find->setObjectName(QStringLiteral("actFind"));
    find->setShortcut(QKeySequence::Find);
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        m_findField->setFocus();
        m_findField->selectAll();
    });
    QAction* findAgain = new QAction(this);
    findAgain->setObjectName(QStringLiteral("actFindNext"));
    findAgain->setShortcut(QKeySequence::FindNext);
    addAction(findAgain);
    connect(findAgain, &QAction::triggered, this, &Preview::findNext);

    // The expanding spacer pushes Close to the right end of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    QAction* close = action("actClose", QStringLiteral("Zapri"), QStringLiteral("Zapri predogled"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    return bar;
}

void Preview::showPage(int page)
{
    const int n = m_pages->pageCount();
    if (n > 0) {
        // The blocker stops setValue from emitting valueChanged, which would call goToPage again.
        // With no sheets the field is left at 0.
        const QSignalBlocker block(m_pageField);
        m_pageField->setValue(page + 1);
    }
    // With no sheets, page 0 and n 0 disable all four buttons.
    m_first->setEnabled(page > 0);
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < n);
    m_last->setEnabled(page + 1 < n);
}

void Preview::showZoom()
{
    // The zoom factor is shown as a whole percent: 1.254 gives "125 %".
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(m_pages->zoom() * 100)));
    m_fitWidth->setChecked(m_pages->zoomMode() == PreviewPages::ZoomMode::FitWidth);
    m_fitPage->setChecked(m_pages->zoomMode() == PreviewPages::ZoomMode::FitPage);
}

void Preview::say(const QString& message)
{
    m_status->setText(message);
}

// --- what the buttons do ---------------------------------------------------------------------

void Preview::print()
{
    const int n = m_report.pageCount();
    if (n == 0)
        return;
    // When the options give printSheets, the callback does the printing with a 0-based inclusive
    // range; from 2 to 4 reports 3 sheets.
    if (m_options.printSheets) {
        const std::optional<PageRange> range =
            PageRangeDialog::ask(m_options.printerName, n, m_pages->currentPage(), this);
        if (!range)
            return;
        try {
            const BusyCursor busy;
            m_options.printSheets(m_report, range->from, range->to);
            say(QStringLiteral("Strani poslane v tiskanje: %1.").arg(range->to - range->from + 1));
        } catch (const std::exception& e) {
            ui::showError(QString::fromStdString(e.what()));
        }
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString& name = m_options.printerName;
    // The configured printer is used only if the system lists it; otherwise the QPrinter keeps the
    // system default.
    if (!name.isEmpty() && name != QLatin1String("Default") &&
        QPrinterInfo::availablePrinterNames().contains(name))
        printer.setPrinterName(name);
    printer.setDocName(m_options.title.isEmpty() ? QStringLiteral("Trivelnik") : m_options.title);
    // the sheets go out at their own size, without margins and unscaled
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    if (!PrintDialog::execute(printer, n, this))
        return;

    // Maps the dialog's 1-based choice to 0-based sheets. For PageRange, a fromPage of 0 means no
    // range was set and every sheet prints; fromPage 3 with toPage 0 gives from 2 to n-1, and a
    // toPage below fromPage is raised to from. Any other choice prints every sheet.
    int from = 0, to = n - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        if (printer.fromPage() > 0) {
            from = std::clamp(printer.fromPage() - 1, 0, n - 1);
            to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : n - 1, from, n - 1);
        }
        break;
    case QPrinter::CurrentPage:
        from = to = m_pages->currentPage();
        break;
    default:
        break;
    }
    try {
        const BusyCursor busy;
        // No stop check is passed, so the run goes to the last sheet; its return value is not
        // used.
        m_report.print(printer, from, to);
        say(QStringLiteral("Strani poslane v tiskanje: %1.").arg(to - from + 1));
    } catch (const std::exception& e) {
        ui::showError(QString::fromStdString(e.what()));
    }
}

void Preview::exportPdf()
{
    ui::FileDialog dialog(ui::FileDialog::Mode::Save, this);
    dialog.title = QStringLiteral("Izvoz v PDF");
    dialog.filter = QStringLiteral("PDF dokument|*.pdf");
    dialog.defaultExt = QStringLiteral("pdf");
    if (!dialog.execute(this))
        return;
    try {
        const BusyCursor busy;
        // Writes every sheet with the report's title; without a stop check the run is not ended
        // early.
        m_report.exportPdf(dialog.fileName, m_options.title);
        say(QStringLiteral("Shranjeno v %1.").arg(QDir::toNativeSeparators(dialog.fileName)));
    } catch (const std::exception& e) {
        ui::showError(QString::fromStdString(e.what()));
    }
}

// Puts a zero-padded 1-based sheet number before the suffix, padded to the digits of the sheet
// count: "out/report.png", page 4 of 120 gives "out/report_005.png", and "out/report" gives
// "out/report_005". A count of 0 pads to one digit.
QString Preview::pictureFileName(const QString& chosen, int page, int pageCount)
{
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? chosen : chosen.left(chosen.size() - suffix.size() - 1);
    const int digits = int(QString::number(std::max(1, pageCount)).size());
    const QString number = QStringLiteral("%1").arg(page + 1, digits, 10, QLatin1Char('0'));
    return suffix.isEmpty() ? QStringLiteral("%1_%2").arg(stem, number)
                            : QStringLiteral("%1_%2.%3").arg(stem, number, suffix);
}

void Preview::exportPictures(const ExportFilter& filter)
{
    const int n = m_report.pageCount();
    const QByteArray format = pictureFormat(filter);
    if (n == 0 || format.isEmpty())
        return;
    ui::FileDialog dialog(ui::FileDialog::Mode::Save, this);
    dialog.title = QStringLiteral("Izvoz strani v slike");
    dialog.filter = QStringLiteral("%1|*.%2").arg(filter.description(), filter.extension());
    dialog.defaultExt = filter.extension();
    if (!dialog.execute(this))
        return;

    // A progress window only when the filter asks for one; it is window-modal, and with a 500 ms
    // minimum duration short runs never show it.
    std::optional<QProgressDialog> progress;
    if (filter.showProgress) {
        progress.emplace(QStringLiteral("Izvoz strani v slike ..."), QStringLiteral("Prekliči"), 0, n, this);
        progress->setWindowTitle(QStringLiteral("Izvoz"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    // Dots per millimetre: at 300 dots per inch, a 210 mm width gives qRound(210 × 300 / 25.4) =
    // 2480 pixels.
    const qreal mm = kPictureResolution / 25.4;
    int written = 0;
    try {
        const BusyCursor busy;
        for (int page = 0; page < n; ++page) {
            if (progress) {
                // Progress is set before a sheet is drawn and cancellation is checked then; a
                // break leaves written below n, which selects the interrupted message.
                progress->setValue(page);
                if (progress->wasCanceled())
                    break;
            }
            const QSizeF paper = m_report.paperSize(page);
            QImage picture(qRound(paper.width() * mm), qRound(paper.height() * mm), QImage::Format_RGB32);
            picture.fill(Qt::white);
            // The resolution is stored in the picture as dots per metre, so 300 dots per inch
            // becomes 11811.
            picture.setDotsPerMeterX(qRound(kPictureResolution / 0.0254));
            picture.setDotsPerMeterY(qRound(kPictureResolution / 0.0254));
            {
                QPainter painter(&picture);
                painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                       QPainter::SmoothPixmapTransform);
                m_report.drawPage(painter, page);
            }
            const QString file = pictureFileName(dialog.fileName, page, n);
            QImageWriter writer(file, format);
            writer.setQuality(90);
            // A failed write throws; the pictures already written stay on disk.
            if (!writer.write(picture))
                throw std::runtime_error(QStringLiteral("Datoteke %1 ni mogoče zapisati: %2")
                                             .arg(QDir::toNativeSeparators(file), writer.errorString())
                                             .toStdString());
            ++written;
        }
    } catch (const std::exception& e) {
        // The progress window is closed before the error is shown, so it does not sit over the
        // message.
        progress.reset();
        ui::showError(QString::fromStdString(e.what()));
        return;
    }
    progress.reset();
    say(written == n ? QStringLiteral("Shranjene slike strani: %1.").arg(written)
                     : QStringLiteral("Izvoz je prekinjen; shranjene slike strani: %1.").arg(written));
}

void Preview::findNext()
{
    const QString text = m_findField->text();
    if (text.isEmpty())
        return;
    // on from the text marked now, or from the top of the sheet in view
    TextPosition from{m_pages->currentPage(), 0, 0};
    if (const auto& marked = m_pages->match())
        from = TextPosition{marked->at.page, marked->at.item, marked->at.start + 1};
    std::optional<TextMatch> found;
    try {
        const BusyCursor busy;
        found = findText(m_report, text, from);
    } catch (const std::exception& e) {
        ui::showError(QString::fromStdString(e.what()));
        return;
    }
    if (!found) {
        m_pages->clearMatch();
        say(QStringLiteral("Besedila »%1« ni mogoče najti.").arg(text));
        return;
    }
    m_pages->showMatch(*found);
    // The status notes when the search went past the last sheet and went on from the start;
    // otherwise it is cleared.
    say(found->wrapped ? QStringLiteral("Iskanje se je nadaljevalo na začetku poročila.") : QString());
}

// --- showing it ------------------------------------------------------------------------------

void showPreview(const PreparedReport& report, QWidget* parent, const PreviewOptions& options)
{
    // exec blocks until the window is closed; the report must outlive it.
    Preview preview(report, options, parent);
    preview.exec();
}

void showPreview(const Report& report, QWidget* parent)
{
    // The shared pointer keeps the prepared report alive for the whole preview. No printSheets is
    // given, so printing goes through the QPrinter path.
    const std::shared_ptr<const PreparedReport> prepared = report.preparedShared();
    showPreview(*prepared, parent, PreviewOptions{report.title, report.printerName, report.previewZoom, {}});
}

} // namespace report
