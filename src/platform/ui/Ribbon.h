#pragma once

#include <QFrame>
#include <QIcon>
#include <QTabWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace ui {

// A group of a ribbon tab: large buttons and drop-down menus side by side,
// the group's caption under them. A disabled item looks disabled: its picture a faint grey copy of
// itself, its caption in the palette's disabled text colour.
class RibbonGroup : public QFrame
{
    Q_OBJECT
public:
    RibbonGroup(const QString& name, const QString& caption, QWidget* parent = nullptr);

    QString caption() const;

    // A large button: a 32 x 32 picture above the caption, the caption as its hint. An item that
    // begins a group has a separator line before it.
    QToolButton* addLargeButton(const QString& name, const QString& caption, const QIcon& icon,
                                bool beginGroup = false);
    // A large button that opens a menu; it has no hint.
    QToolButton* addDropDown(const QString& name, const QString& caption, const QIcon& icon,
                             bool beginGroup = false);
    // An item of a drop-down's menu, and a separator between items.
    static QAction* addMenuItem(QToolButton* dropDown, const QString& name, const QString& caption);
    static void addMenuSeparator(QToolButton* dropDown);

private:
    QToolButton* addItem(const QString& name, const QString& caption, const QIcon& icon, bool beginGroup);
    QToolButton* makeButton(const QString& name, const QString& caption, const QIcon& icon, int size,
                            Qt::ToolButtonStyle style);
    QHBoxLayout* m_items;
    QLabel* m_caption;
};

// A ribbon: tabs of groups.
class Ribbon : public QTabWidget
{
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    // A new tab; its page holds the groups.
    QWidget* addRibbonTab(const QString& caption);
    RibbonGroup* addGroup(QWidget* tab, const QString& name, const QString& caption);
};

} // namespace ui
