#include "Ribbon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {
constexpr int pictureSize = 32;

QFrame* separatorLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

RibbonGroup::RibbonGroup(const QString& name, const QString& caption, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 1);
    column->setSpacing(1);
    m_items = new QHBoxLayout;
    m_items->setSpacing(2);
    column->addLayout(m_items, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QPalette faint = m_caption->palette();
    faint.setColor(QPalette::WindowText, faint.color(QPalette::Disabled, QPalette::WindowText));
    m_caption->setPalette(faint);
    column->addWidget(m_caption);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

QToolButton* RibbonGroup::addItem(const QString& name, const QString& caption, const QIcon& icon,
                                  bool beginGroup)
{
    if (beginGroup && m_items->count() > 0)
        m_items->addWidget(separatorLine(this));
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(pictureSize, pictureSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_items->addWidget(button);
    return button;
}

QToolButton* RibbonGroup::addLargeButton(const QString& name, const QString& caption, const QIcon& icon,
                                         bool beginGroup)
{
    QToolButton* button = addItem(name, caption, icon, beginGroup);
    button->setToolTip(caption);
    return button;
}

QToolButton* RibbonGroup::addDropDown(const QString& name, const QString& caption, const QIcon& icon,
                                      bool beginGroup)
{
    QToolButton* button = addItem(name, caption, icon, beginGroup);
    auto* menu = new QMenu(button);
    menu->setObjectName(name + QStringLiteral("Menu"));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

QAction* RibbonGroup::addMenuItem(QToolButton* dropDown, const QString& name, const QString& caption)
{
    QAction* action = dropDown->menu()->addAction(caption);
    action->setObjectName(name);
    action->setToolTip(caption);
    return action;
}

void RibbonGroup::addMenuSeparator(QToolButton* dropDown)
{
    dropDown->menu()->addSeparator();
}

Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* Ribbon::addRibbonTab(const QString& caption)
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addStretch(1);
    addTab(page, caption);
    return page;
}

RibbonGroup* Ribbon::addGroup(QWidget* tab, const QString& name, const QString& caption)
{
    auto* group = new RibbonGroup(name, caption, tab);
    auto* row = static_cast<QHBoxLayout*>(tab->layout());
    row->insertWidget(row->count() - 1, group); // before the stretch at the end
    return group;
}

} // namespace ui
