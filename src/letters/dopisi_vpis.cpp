#include "dopisi_vpis.h"

#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "platform/db/DataSet.h"
#include "platform/richedit/RichEdit.h"
#include "platform/rtf/MergeField.h"
#include "platform/ui/Editors.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Ribbon.h"

#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

TSDopisi_vpis* SDopisi_vpis = nullptr;

namespace {
constexpr int clientWidth = 975;
constexpr int clientHeight = 734;
constexpr int defaultFontSize = 11;
constexpr int largestFontSize = 1638; // what the text's formats can hold

// A margin as the letters store it, in twips divided by 1000.
double storedMargin(int twips)
{
    return twips / 1000.0;
}

// The page of a letter whose text gives none: the margins stored with the row where it has them
// all and they leave room on the page, the letter page's defaults otherwise.
rtf::PageLayout storedPage(const db::DataSet& ds)
{
    rtf::PageLayout page;
    const char* names[] = {"ODMIK_LEVO", "ODMIK_DESNO", "ODMIK_ZGORAJ", "ODMIK_SPODAJ"};
    int twips[4] = {};
    for (int i = 0; i < 4; ++i) {
        const db::Field& field = ds.fieldByName(QLatin1String(names[i]));
        const double value = field.asFloat() * 1000.0;
        if (field.isNull() || !std::isfinite(value) || value < 0 || value > page.PaperHeight)
            return page;
        twips[i] = static_cast<int>(std::lround(value));
    }
    if (twips[0] + twips[1] >= page.PaperWidth || twips[2] + twips[3] >= page.PaperHeight)
        return page;
    page.MarginLeft = twips[0];
    page.MarginRight = twips[1];
    page.MarginTop = twips[2];
    page.MarginBottom = twips[3];
    return page;
}
} // namespace

TSDopisi_vpis::TSDopisi_vpis(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SDopisi_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - DOPISI"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    setFixedSize(clientWidth, clientHeight);
    m_variable.bind(SDopisi_vpis, this);

    DBWPRichText1 = new ui::RichEdit(this);
    DBWPRichText1->setObjectName(QStringLiteral("DBWPRichText1"));
    WPRuler1 = DBWPRichText1->horizontalRuler();
    WPRuler1->setObjectName(QStringLiteral("WPRuler1"));
    WPVertRuler1 = DBWPRichText1->verticalRuler();
    WPVertRuler1->setObjectName(QStringLiteral("WPVertRuler1"));

    OpenPictureDialog1 = new ui::FileDialog(ui::FileDialog::Mode::Open, this);
    OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));
    // bitmap files or Windows metafiles, each type shown with its pattern: "Bitmap (*.bmp)"
    OpenPictureDialog1->filter = QStringLiteral("Bitmap|*.bmp|Vector|*.wmf");

    createRibbon();

    Label1 = new QLabel(QStringLiteral("Naziv dopisa :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cxDBTextEdit1 = new ui::DBTextEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit1->bind(dbform->DopisiSrc, QStringLiteral("NAZIV"));
    Label1->setBuddy(cxDBTextEdit1);
    cxButton2 = new QPushButton(QStringLiteral("Potrdi"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton1 = new QPushButton(QStringLiteral("Prekliči"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    for (QPushButton* b : {cxButton2, cxButton1}) {
        b->setAutoDefault(false);
        b->setFixedSize(75, 23);
    }

    // the ribbon over the page with its rulers; the name and the buttons under it
    auto* page = new QGridLayout;
    page->setSpacing(0);
    page->addWidget(WPRuler1, 0, 1);
    page->addWidget(WPVertRuler1, 1, 0);
    page->addWidget(DBWPRichText1, 1, 1);
    page->setRowStretch(1, 1);
    page->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->setSpacing(6);
    bottom->addWidget(Label1);
    bottom->addWidget(cxDBTextEdit1, 1);
    bottom->addSpacing(24);
    bottom->addWidget(cxButton2);
    bottom->addWidget(cxButton1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(4);
    column->addWidget(dxRibbon1);
    column->addLayout(page, 1);
    column->addLayout(bottom);

    connect(cxButton2, &QPushButton::clicked, this, &TSDopisi_vpis::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &TSDopisi_vpis::cxButton1Click);
    connect(DBWPRichText1, &ui::RichEdit::characterAttrChanged, this,
            &TSDopisi_vpis::DBWPRichText1CharacterAttrChange);
    connect(DBWPRichText1, &ui::RichEdit::picturesUnreadable, this,
            [](const QStringList& problems) { SOpozorilo->print(false, problems.join(u'\n')); });

    loadLetter();
}

TSDopisi_vpis::~TSDopisi_vpis()
{
    m_variable.reset();
}

// The text of the row, or for a letter without text the page its stored margins give.
void TSDopisi_vpis::loadLetter()
{
    const db::DataSet* ds = dbform->Dopisi;
    if (!ds->active() || (ds->isEmpty() && !ds->editing()))
        return;
    const QByteArray text = ds->fieldByName(QStringLiteral("VSEBINA")).asBytes();
    m_unreadablePictures = DBWPRichText1->setRtf(text);
    if (text.trimmed().isEmpty())
        DBWPRichText1->setPageLayout(storedPage(*ds));
    DBWPRichText1CharacterAttrChange();
}

// --- showing and leaving ---------------------------------------------------------------------------

void TSDopisi_vpis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (ui::centreOnFirstShow(this, m_shown))
        FormShow();
}

void TSDopisi_vpis::FormShow()
{
    // The text is kept as RTF in code page 1250 (Central European), which the RTF writer always
    // uses. A new letter starts with its name; a letter being changed, in its text.
    if (cxDBTextEdit1->text().isEmpty())
        cxDBTextEdit1->setFocus(Qt::OtherFocusReason);
    else
        DBWPRichText1->setFocus(Qt::OtherFocusReason);
    DBWPRichText1CharacterAttrChange();
    // pictures of the stored letter that could not be read are not lost without a word
    if (!m_unreadablePictures.isEmpty())
        SOpozorilo->print(false, std::exchange(m_unreadablePictures, {}).join(u'\n'));
}

void TSDopisi_vpis::reject()
{
    // Escape and closing from outside do not leave the editor: only its buttons end the editing.
    if (m_leaving)
        QDialog::reject();
}

void TSDopisi_vpis::leave(int result)
{
    m_leaving = true;
    done(result);
}

void TSDopisi_vpis::cxButton2Click()
{
    if (cxDBTextEdit1->text().isEmpty()) {
        SOpozorilo->print(false, QStringLiteral("Niste vpisali naziva dopisa!"));
        cxDBTextEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const std::optional<ui::OverlongText> overlong = ui::findOverlongText(this)) {
        SOpozorilo->print(false, overlong->message);
        overlong->editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    db::DataSet* ds = dbform->Dopisi;
    const rtf::PageLayout page = DBWPRichText1->pageLayout();
    ds->fieldByName(QStringLiteral("VSEBINA")).setValue(DBWPRichText1->rtf());
    ds->fieldByName(QStringLiteral("ODMIK_LEVO")).setAsFloat(storedMargin(page.MarginLeft));
    ds->fieldByName(QStringLiteral("ODMIK_DESNO")).setAsFloat(storedMargin(page.MarginRight));
    ds->fieldByName(QStringLiteral("ODMIK_ZGORAJ")).setAsFloat(storedMargin(page.MarginTop));
    ds->fieldByName(QStringLiteral("ODMIK_SPODAJ")).setAsFloat(storedMargin(page.MarginBottom));
    ds->post(); // a database error ends the command here, the row still being edited
    dbform->Server->commitRetaining();
    leave(Accepted);
}

void TSDopisi_vpis::cxButton1Click()
{
    dbform->Dopisi->cancel();
    dbform->Server->rollbackRetaining();
    leave(Rejected);
}

// --- merge fields and pictures ---------------------------------------------------------------------

void TSDopisi_vpis::insertMergeFieldItem(int index)
{
    const rtf::LetterMergeField& field = rtf::letterMergeFields().at(index);
    DBWPRichText1->insertMergeField(field.Name, field.Text);
    backToText();
}

void TSDopisi_vpis::dxBarButton65Click()
{
    if (!OpenPictureDialog1->execute(this))
        return;
    QString error;
    if (!DBWPRichText1->insertPictureFile(OpenPictureDialog1->fileName, &error))
        SOpozorilo->print(false, error);
    backToText();
}

void TSDopisi_vpis::backToText()
{
    DBWPRichText1->setFocus(Qt::OtherFocusReason);
}

// --- the font boxes --------------------------------------------------------------------------------

int TSDopisi_vpis::fontSizeOfText(const QString& text)
{
    bool whole = false;
    const int size = text.trimmed().toInt(&whole);
    return whole && size >= 1 && size <= largestFontSize ? size : defaultFontSize;
}

QString TSDopisi_vpis::fontSizeText(qreal points)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(points, 'f', 2);
    const QString separator = locale.decimalPoint();
    if (text.contains(separator)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    return text;
}

bool TSDopisi_vpis::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == dxBarCombo2 || watched == dxBarCombo2->lineEdit())
            dxBarCombo2Enter();
        else if (watched == dxBarFontNameCombo1 || watched == dxBarFontNameCombo1->lineEdit())
            dxBarFontNameCombo1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

void TSDopisi_vpis::dxBarCombo2Enter()
{
    user = true;
}

void TSDopisi_vpis::dxBarFontNameCombo1Enter()
{
    user = true;
}

void TSDopisi_vpis::dxBarCombo2Change()
{
    if (!user)
        return;
    DBWPRichText1->setFontSize(fontSizeOfText(dxBarCombo2->currentText()));
    user = false;
    DBWPRichText1CharacterAttrChange(); // the box shows the size that applies
    backToText();
}

void TSDopisi_vpis::dxBarFontNameCombo1Change()
{
    if (!user)
        return;
    const QString family = dxBarFontNameCombo1->currentText().trimmed();
    if (!family.isEmpty())
        DBWPRichText1->setFontFamily(family);
    user = false;
    DBWPRichText1CharacterAttrChange();
    backToText();
}

void TSDopisi_vpis::DBWPRichText1CharacterAttrChange()
{
    // Shown only: the boxes' change handlers follow what the user does in them, so showing the
    // caret's font never writes it back over a selection of mixed fonts.
    dxBarFontNameCombo1->setEditText(DBWPRichText1->fontFamily());
    dxBarCombo2->setEditText(fontSizeText(DBWPRichText1->fontSize()));
}
