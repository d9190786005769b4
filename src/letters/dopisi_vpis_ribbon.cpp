// The letter editor's ribbon: the tab "Oblikovanje" with the text editor's actions, the font boxes,
// the merge fields and the picture command.

#include "dopisi_vpis.h"

#include "platform/richedit/RichEdit.h"
#include "platform/rtf/MergeField.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Action = ui::RichEdit::Action;

// The row a ribbon group lays its items out in: the first item of the group's column.
QBoxLayout* itemRow(ui::RibbonGroup* group)
{
    // The group's layout is expected to be a column whose first item is a nested box layout
    // holding the items side by side, and that row is returned. When the column is empty or its
    // first item is no box layout, the column itself takes the items. When the group's layout is
    // no box layout at all, the result is null.
    auto* column = qobject_cast<QBoxLayout*>(group->layout());
    if (column && column->count() > 0)
        if (auto* row = qobject_cast<QBoxLayout*>(column->itemAt(0)->layout()))
            return row;
    return column;
}

// A small button for an action of the text editor: its picture (or its caption, without a picture)
// with the caption as hint, enabled and checked as the action is.
QToolButton* smallButton(QWidget* parent, QAction* action)
{
    // Parented to the given panel, so it is deleted with it. With a default action, the button
    // takes its text, icon, hint, enabled and checked state from the action and triggers it on
    // click, so the button and the editor's own menus stay in step.
    auto* button = new QToolButton(parent);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // The style is chosen once, at creation: an action that gets its icon later still shows as
    // text. That is why createRibbon fills in missing pictures before any button is built.
    button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // The button never takes the keyboard focus, so a click leaves the focus where it was, such as
    // in the text editor.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Small buttons in columns of three, added to the group's items.
QWidget* addSmallButtons(ui::RibbonGroup* group, ui::RichEdit* editor, std::initializer_list<Action> actions)
{
    auto* panel = new QWidget(group);
    auto* grid = new QGridLayout(panel);
    // No margins or spacing, so the buttons sit edge to edge like a toolbar.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    int i = 0;
    for (Action which : actions) {
        // Row i % 3 and column i / 3 fill each column from top to bottom. The five clipboard
        // actions give Cut, Copy and Paste in column 0 and Undo and Redo in column 1. The eight
        // paragraph actions give columns of three, three and two.
        grid->addWidget(smallButton(panel, editor->action(which)), i % 3, i / 3, Qt::AlignLeft);
        ++i;
    }
    // The panel goes into the group's item row after whatever the group already holds, so the
    // items appear in call order.
    itemRow(group)->addWidget(panel);
    return panel;
}

// A large button for an action of the text editor.
QToolButton* addLargeButton(ui::RibbonGroup* group, QAction* action)
{
    // The caption and icon are read here, once; setDefaultAction then keeps the button following
    // the action's later changes.
    QToolButton* button = group->addLargeButton(action->objectName() + QStringLiteral("Button"),
                                                action->text(), action->icon());
    button->setDefaultAction(action);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Gives a null icon when the current theme and its fallbacks have no picture of that name.
QIcon themeIcon(const char* name)
{
    return QIcon::fromTheme(QLatin1String(name));
}

// A picture of a table: a grid of three by three cells.
QIcon tablePicture()
{
    // The pixmap is 32 by 32 on a transparent background. The frame spans x 4 to 28 and y 6 to 26.
    // The lines at x 12 and 20 and at y 13 and 19 cut it into three columns of 8 pixels and rows
    // of 7, 6 and 7 pixels.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A 2-pixel pen draws the frame and a 1-pixel pen the inner lines, so the outline reads
    // heavier.
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    painter.setBrush(Qt::white);
    painter.drawRect(4, 6, 24, 20);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    for (int x : {12, 20})
        painter.drawLine(x, 6, x, 26);
    for (int y : {13, 19})
        painter.drawLine(4, y, 28, y);
    return QIcon(pixmap);
}

// A small picture of a short text, for the items the icon theme has no picture for.
QIcon textPicture(const QString& text)
{
    // At 16 by 16 it matches the small buttons' icon size. The text is centred in bold 11-pixel
    // type and is clipped if it is wider than the square.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// Pictures for the editor's actions that have none.
void completePictures(ui::RichEdit* editor)
{
    // Only actions whose icon is still null get a drawn picture, so any icon an action already has
    // is kept.
    const struct
    {
        Action which;
        const char* text;
    } glyphs[] = {
        {Action::Subscript, "x₂"},
        {Action::Superscript, "x²"},
        {Action::Bullets, "•≡"},
        {Action::Numbering, "1≡"},
    };
    for (const auto& g : glyphs)
        if (QAction* action = editor->action(g.which); action->icon().isNull())
            action->setIcon(textPicture(QString::fromUtf8(g.text)));
    if (QAction* action = editor->action(Action::CreateTable); action->icon().isNull())
        action->setIcon(tablePicture());
}

// A drop-down of the group whose menu holds actions of the text editor.
QToolButton* addActionMenu(ui::RibbonGroup* group, ui::RichEdit* editor, const char* name,
                           const char* caption, const QIcon& icon, std::initializer_list<Action> actions)
{
    // The menu holds the editor's own actions, not copies, so checking or disabling one in the
    // editor shows in the menu too.
    QToolButton* dropDown = group->addDropDown(QLatin1String(name), QString::fromUtf8(caption), icon);
    dropDown->setFocusPolicy(Qt::NoFocus);
    for (Action which : actions)
        dropDown->menu()->addAction(editor->action(which));
    return dropDown;
}

// The merge-field items of "Podatki" in menu order, the n-th standing for the n-th of the letters'
// merge fields.
struct MergeItem
{
    int menu; // 0 "Plačnik", 1 "Prejemnik", 2 "Nalog"
    const char* name;
    const char* caption;
    // Adds a menu separator right after this item. It is set after Kraj and IBAN in the first two
    // menus.
    bool separatorAfter;
    // Pointer to the member that receives the created menu action; it is assigned through
    // this->*item.
    QAction* TSDopisi_vpis::*item;
    // Pointer to the handler connected to the action's triggered signal; the handler takes no
    // argument, so the checked flag is dropped.
    void (TSDopisi_vpis::*click)();
};

// The order here is both the menu order and the merge-field index: the handler of the entry at
// position n passes n to insertMergeFieldItem. An entry moved or added here needs its handler's
// number changed to match.
const MergeItem mergeItems[] = {
    {0, "dxBarButton44", "Ime", false, &TSDopisi_vpis::dxBarButton44, &TSDopisi_vpis::dxBarButton44Click},
    {0, "dxBarButton45", "Naslov", false, &TSDopisi_vpis::dxBarButton45, &TSDopisi_vpis::dxBarButton45Click},
    {0, "dxBarButton46", "Poštna št.", false, &TSDopisi_vpis::dxBarButton46,
     &TSDopisi_vpis::dxBarButton46Click},
    {0, "dxBarButton47", "Kraj", true, &TSDopisi_vpis::dxBarButton47, &TSDopisi_vpis::dxBarButton47Click},
    {0, "dxBarButton49", "IBAN", true, &TSDopisi_vpis::dxBarButton49, &TSDopisi_vpis::dxBarButton49Click},
    {0, "dxBarButton50", "Ref. model", false, &TSDopisi_vpis::dxBarButton50,
     &TSDopisi_vpis::dxBarButton50Click},
    {0, "dxBarButton48", "Referenca", false, &TSDopisi_vpis::dxBarButton48,
     &TSDopisi_vpis::dxBarButton48Click},
    {1, "dxBarButton51", "Ime", false, &TSDopisi_vpis::dxBarButton51, &TSDopisi_vpis::dxBarButton51Click},
    {1, "dxBarButton52", "Naslov", false, &TSDopisi_vpis::dxBarButton52, &TSDopisi_vpis::dxBarButton52Click},
    {1, "dxBarButton54", "Država", false, &TSDopisi_vpis::dxBarButton54, &TSDopisi_vpis::dxBarButton54Click},
    {1, "dxBarButton55", "Poštna št.", false, &TSDopisi_vpis::dxBarButton55,
     &TSDopisi_vpis::dxBarButton55Click},
    {1, "dxBarButton59", "Kraj", true, &TSDopisi_vpis::dxBarButton59, &TSDopisi_vpis::dxBarButton59Click},
    {1, "dxBarButton58", "BIC", false, &TSDopisi_vpis::dxBarButton58, &TSDopisi_vpis::dxBarButton58Click},
    {1, "dxBarButton57", "IBAN", true, &TSDopisi_vpis::dxBarButton57, &TSDopisi_vpis::dxBarButton57Click},
    {1, "dxBarButton56", "Ref. model", false, &TSDopisi_vpis::dxBarButton56,
     &TSDopisi_vpis::dxBarButton56Click},
    {1, "dxBarButton53", "Referenca", false, &TSDopisi_vpis::dxBarButton53,
     &TSDopisi_vpis::dxBarButton53Click},
    {2, "dxBarButton60", "Koda namena", false, &TSDopisi_vpis::dxBarButton60,
     &TSDopisi_vpis::dxBarButton60Click},
    {2, "dxBarButton62", "Namen", false, &TSDopisi_vpis::dxBarButton62, &TSDopisi_vpis::dxBarButton62Click},
    {2, "dxBarButton63", "Znesek", false, &TSDopisi_vpis::dxBarButton63, &TSDopisi_vpis::dxBarButton63Click},
    {2, "dxBarButton61", "Datum plačila", false, &TSDopisi_vpis::dxBarButton61,
     &TSDopisi_vpis::dxBarButton61Click},
};

} // namespace

// The n-th item of "Podatki" inserts the n-th merge field.
// clang-format off
void TSDopisi_vpis::dxBarButton44Click() { insertMergeFieldItem(0); }
void TSDopisi_vpis::dxBarButton45Click() { insertMergeFieldItem(1); }
void TSDopisi_vpis::dxBarButton46Click() { insertMergeFieldItem(2); }
void TSDopisi_vpis::dxBarButton47Click() { insertMergeFieldItem(3); }
// dxBarButton49 is the fifth entry, IBAN of the first menu, so it passes 4. The numbers follow the
// table's order, not the digits in the names.
void TSDopisi_vpis::dxBarButton49Click() { insertMergeFieldItem(4); }
void TSDopisi_vpis::dxBarButton50Click() { insertMergeFieldItem(5); }
void TSDopisi_vpis::dxBarButton48Click() { insertMergeFieldItem(6); }
void TSDopisi_vpis::dxBarButton51Click() { insertMergeFieldItem(7); }
void TSDopisi_vpis::dxBarButton52Click() { insertMergeFieldItem(8); }
void TSDopisi_vpis::dxBarButton54Click() { insertMergeFieldItem(9); }
void TSDopisi_vpis::dxBarButton55Click() { insertMergeFieldItem(10); }
void TSDopisi_vpis::dxBarButton59Click() { insertMergeFieldItem(11); }
void TSDopisi_vpis::dxBarButton58Click() { insertMergeFieldItem(12); }
void TSDopisi_vpis::dxBarButton57Click() { insertMergeFieldItem(13); }
void TSDopisi_vpis::dxBarButton56Click() { insertMergeFieldItem(14); }
void TSDopisi_vpis::dxBarButton53Click() { insertMergeFieldItem(15); }
void TSDopisi_vpis::dxBarButton60Click() { insertMergeFieldItem(16); }
void TSDopisi_vpis::dxBarButton62Click() { insertMergeFieldItem(17); }
void TSDopisi_vpis::dxBarButton63Click() { insertMergeFieldItem(18); }
void TSDopisi_vpis::dxBarButton61Click() { insertMergeFieldItem(19); }
// clang-format on

void TSDopisi_vpis::createRibbon()
{
    // Parented to this form, so the form owns and deletes it.
    dxRibbon1 = new ui::Ribbon(this);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    QWidget* tab = dxRibbon1->addRibbonTab(QStringLiteral("Oblikovanje"));
    // The rich text editor must already exist here, because every group below reads its actions.
    ui::RichEdit* editor = DBWPRichText1;
    // The ribbon's own captions of these items; the editor's longer texts stay as their hints.
    const struct
    {
        Action which;
        const char* caption;
    } captions[] = {
        {Action::CreateTable, "Ustvari tabelo"}, {Action::PictureProperties, "Lastnosti slike"},
        {Action::WrapBoth, "Ovij povsod"},       {Action::WrapNone, "Ne ovij"},
        {Action::WrapRight, "Ovij desno"},       {Action::WrapLeft, "Ovij levo"},
        {Action::InsertDate, "Vstavi datum"},
    };
    // setText changes the shared action, so the short caption also appears wherever else the
    // action shows. This loop and completePictures run before any button is built, because
    // addLargeButton and smallButton read the text and icon at creation.
    for (const auto& c : captions)
        editor->action(c.which)->setText(QString::fromUtf8(c.caption));
    completePictures(editor);

    dxBarManager1Bar1 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar1"), QStringLiteral("Odlagališče"));
    addSmallButtons(dxBarManager1Bar1, editor,
                    {Action::Cut, Action::Copy, Action::Paste, Action::Undo, Action::Redo});

    dxBarManager1Bar2 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar2"), QStringLiteral("Pisava"));
    createFontBoxes(dxBarManager1Bar2);

    dxBarManager1Bar3 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar3"), QStringLiteral("Odstavek"));
    addSmallButtons(dxBarManager1Bar3, editor,
                    {Action::Bullets, Action::Numbering, Action::IndentLess, Action::IndentMore,
                     Action::AlignLeft, Action::AlignCenter, Action::AlignRight, Action::Justify});

    dxBarManager1Bar4 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar4"), QStringLiteral("Tabela"));
    // CreateTable was captioned and pictured above, so its large button shows "Ustvari tabelo" and
    // the drawn table.
    addLargeButton(dxBarManager1Bar4, editor->action(Action::CreateTable));
    dxBarSubItem5 = addActionMenu(dxBarManager1Bar4, editor, "dxBarSubItem5", "Celice", tablePicture(),
                                  {Action::InsertRow, Action::DeleteRow, Action::InsertColumn,
                                   Action::DeleteColumn, Action::MergeCells, Action::SplitCell});
    dxBarSubItem4 =
        addActionMenu(dxBarManager1Bar4, editor, "dxBarSubItem4", "Obrobe", tablePicture(),
                      {Action::BordersAll, Action::BordersNone, Action::BordersOuter, Action::BordersInner,
                       Action::BordersLeft, Action::BordersRight, Action::BordersTop, Action::BordersBottom});

    dxBarManager1Bar5 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar5"), QStringLiteral("Podatki"));
    // The three merge-field drop-downs and their twenty items come from mergeItems.
    createMergeFieldMenus(dxBarManager1Bar5);

    dxBarManager1Bar6 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar6"), QStringLiteral("Elementi"));
    // The picture command is this form's own handler, not an editor action, so it is connected by
    // hand below.
    dxBarButton65 = dxBarManager1Bar6->addLargeButton(
        QStringLiteral("dxBarButton65"), QStringLiteral("Vstavi sliko"), themeIcon("insert-image"));
    dxBarButton65->setFocusPolicy(Qt::NoFocus);
    connect(dxBarButton65, &QToolButton::clicked, this, &TSDopisi_vpis::dxBarButton65Click);
    // These two show as text only if their actions have no icon, since completePictures draws no
    // picture for PictureProperties or InsertDate.
    addSmallButtons(dxBarManager1Bar6, editor, {Action::PictureProperties, Action::InsertDate});
    dxBarSubItem6 = addActionMenu(dxBarManager1Bar6, editor, "dxBarSubItem6", "Ovijanje",
                                  themeIcon("format-justify-fill"),
                                  {Action::WrapBoth, Action::WrapNone, Action::WrapRight, Action::WrapLeft});
}

void TSDopisi_vpis::createFontBoxes(ui::RibbonGroup* group)
{
    auto* panel = new QWidget(group);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(2);

    dxBarFontNameCombo1 = new QFontComboBox(panel);
    dxBarFontNameCombo1->setObjectName(QStringLiteral("dxBarFontNameCombo1"));
    dxBarFontNameCombo1->setToolTip(QStringLiteral("Pisave"));
    dxBarFontNameCombo1->setAccessibleName(QStringLiteral("Pisave"));
    // NoInsert keeps typed font names out of the list; the box starts out showing Arial.
    dxBarFontNameCombo1->setMaxVisibleItems(12);
    dxBarFontNameCombo1->setInsertPolicy(QComboBox::NoInsert);
    dxBarFontNameCombo1->setFixedWidth(120);
    dxBarFontNameCombo1->setEditText(QStringLiteral("Arial"));

    dxBarCombo2 = new QComboBox(panel);
    dxBarCombo2->setObjectName(QStringLiteral("dxBarCombo2"));
    dxBarCombo2->setToolTip(QStringLiteral("Velikost"));
    dxBarCombo2->setAccessibleName(QStringLiteral("Velikost"));
    // Editable, so a size outside the list, such as 13, can be typed; NoInsert keeps it out of the
    // list.
    dxBarCombo2->setEditable(true);
    dxBarCombo2->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        dxBarCombo2->addItem(QString::number(size));
    dxBarCombo2->setFixedWidth(56);
    dxBarCombo2->setEditText(QStringLiteral("11"));

    boxes->addWidget(dxBarFontNameCombo1);
    boxes->addWidget(dxBarCombo2);
    boxes->addStretch(1);
    column->addLayout(boxes);

    auto* styles = new QGridLayout;
    styles->setSpacing(0);
    const Action actions[] = {Action::Bold,      Action::Italic,    Action::Underline,
                              Action::StrikeOut, Action::Subscript, Action::Superscript};
    int i = 0;
    for (Action which : actions) { // bold to strike-out in a row, sub- and superscript under them
        styles->addWidget(smallButton(panel, DBWPRichText1->action(which)), i / 4, i % 4, Qt::AlignLeft);
        ++i;
    }
    // Column 4 takes the spare width, so the four button columns stay packed to the left.
    styles->setColumnStretch(4, 1);
    column->addLayout(styles);
    // The stretch keeps both rows at the top when the group is taller.
    column->addStretch(1);
    itemRow(group)->addWidget(panel);

    // A box's change acts when the user picks an entry, or leaves the box or presses Enter after
    // typing into it.
    for (QComboBox* box : {static_cast<QComboBox*>(dxBarFontNameCombo1), dxBarCombo2}) {
        // Events for the box and for its line edit both reach this form's eventFilter.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    // activated fires only when the user picks from the list, not when code changes the box.
    connect(dxBarCombo2, &QComboBox::activated, this, &TSDopisi_vpis::dxBarCombo2Change);
    connect(dxBarCombo2->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires on mere focus loss. The modified flag limits the call to text
        // the user actually typed.
        if (dxBarCombo2->lineEdit()->isModified())
            dxBarCombo2Change();
    });
    connect(dxBarFontNameCombo1, &QComboBox::activated, this, &TSDopisi_vpis::dxBarFontNameCombo1Change);
    connect(dxBarFontNameCombo1->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (dxBarFontNameCombo1->lineEdit()->isModified())
            dxBarFontNameCombo1Change();
    });
}

void TSDopisi_vpis::createMergeFieldMenus(ui::RibbonGroup* group)
{
    // The drop-downs are created in the order of MergeItem::menu, as indexes 0, 1 and 2 of the
    // menus array below.
    dxBarSubItem1 = group->addDropDown(QStringLiteral("dxBarSubItem1"), QStringLiteral("Plačnik"),
                                       themeIcon("avatar-default"));
    dxBarSubItem2 = group->addDropDown(QStringLiteral("dxBarSubItem2"), QStringLiteral("Prejemnik"),
                                       themeIcon("contact-new"));
    dxBarSubItem3 = group->addDropDown(QStringLiteral("dxBarSubItem3"), QStringLiteral("Nalog"),
                                       themeIcon("x-office-document"));
    // menus[m.menu] needs m.menu to be 0 to 2, and the table holds only those values.
    QToolButton* menus[] = {dxBarSubItem1, dxBarSubItem2, dxBarSubItem3};
    for (QToolButton* menu : menus)
        menu->setFocusPolicy(Qt::NoFocus);
    for (const MergeItem& m : mergeItems) {
        QAction* item =
            ui::RibbonGroup::addMenuItem(menus[m.menu], QLatin1String(m.name), QString::fromUtf8(m.caption));
        // Stores the new action in the member the entry names; for example, the first entry fills
        // dxBarButton44.
        this->*m.item = item;
        connect(item, &QAction::triggered, this, m.click);
        // The separator follows its item. In the first menu it falls between Kraj and IBAN, and
        // between IBAN and Ref. model.
        if (m.separatorAfter)
            ui::RibbonGroup::addMenuSeparator(menus[m.menu]);
    }
}
