#include "Ribbon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace ui {

RibbonGroup::RibbonGroup(const QString& name, const QString&, QWidget* parent)
    : QFrame(parent), m_items(nullptr), m_caption(nullptr)
{
    setObjectName(name);
}
QString RibbonGroup::caption() const
{
    return {};
}
QToolButton* RibbonGroup::addLargeButton(const QString& name, const QString& caption, const QIcon& icon,
                                         bool beginGroup)
{
    return addItem(name, caption, icon, beginGroup);
}
QToolButton* RibbonGroup::addDropDown(const QString& name, const QString& caption, const QIcon& icon,
                                      bool beginGroup)
{
    return addItem(name, caption, icon, beginGroup);
}
QAction* RibbonGroup::addMenuItem(QToolButton*, const QString&, const QString&)
{
    return nullptr;
}
void RibbonGroup::addMenuSeparator(QToolButton*) {}
QToolButton* RibbonGroup::addItem(const QString& name, const QString&, const QIcon&, bool)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    return b;
}
Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent) {}
QWidget* Ribbon::addRibbonTab(const QString& caption)
{
    auto* w = new QWidget;
    addTab(w, caption);
    return w;
}
RibbonGroup* Ribbon::addGroup(QWidget* tab, const QString& name, const QString& caption)
{
    return new RibbonGroup(name, caption, tab);
}

} // namespace ui
